/*
 * Turns a JSON clip into curves and events, samples the curves at a time and writes the samples to
 * the objects below a root transform. Parsing stops at the first fault and reports its place, so
 * sampling can rely on parsed curves having at least one key and keys in order of time. Values of
 * every kind travel as a Vector4; the channel's property and kind decide how one is packed and
 * unpacked. Objects and components are looked up again on each read and write, so a channel holds
 * no pointers that could go stale.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <typeindex>

#include <nlohmann/json.hpp>

#include "engine/anim/AnimationFile.h"
#include "engine/anim/AnimationFileException.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/PropertyTarget.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"

namespace engine::anim {
namespace {

/// Raised inside the parser with the place in the file; turned into `AnimationFileException`.
struct ClipError {
    // Begins with the place, put together from the `where` prefixes handed down, as in "curves[0]:
    // keys[2]: time: expected a number, got ...".
    std::string message;
};

// Rejecting unlisted keys keeps a misspelt optional key, such as "lop" for "loop", from passing as
// an absent one and silently taking the default.
void CheckKeys(const Json& object, std::initializer_list<const char*> known, const std::string& where) {
    for (const auto& [key, value] : object.items()) {
        if (std::find_if(known.begin(), known.end(), [&](const char* name) { return key == name; }) == known.end()) {
            throw ClipError{where + "unknown key '" + key + "'"};
        }
    }
}

// Tests for the key first because the const operator[] of nlohmann::json must not be given a
// missing key. A key holding null counts as present and is left to the type check of the reader.
// The result refers into `object` and lives no longer than it.
const Json& Required(const Json& object, const char* key, const std::string& where) {
    if (!object.contains(key)) throw ClipError{where + "missing '" + key + "'"};
    return object[key];
}

float ReadNumber(const Json& value, const std::string& where) {
    if (!value.is_number()) throw ClipError{where + "expected a number, got " + JsonKind(value)};
    return value.get<float>();
}

std::string ReadString(const Json& value, const std::string& where) {
    if (!value.is_string()) throw ClipError{where + "expected a string, got " + JsonKind(value)};
    return value.get<std::string>();
}

/// Reads a value with the scene files' codec of `V`.
template <class V>
V ReadWithCodec(const Json& value, const std::string& where) {
    V out{};
    LoadContext context(Resources::Current());
    try {
        FieldCodec<V>::Read(value, out, context);
    } catch (const FieldError& error) {
        // Adds the place to the codec's message; the change of type is needed because `Parse`
        // catches only `ClipError`.
        throw ClipError{where + error.what()};
    }
    return out;
}

// Goes by the shape alone: [0, 1, 0] is a Vector3, [1, 0, 0, 1] and any text are a Color. Whether
// the text or the elements are valid shows only when the key is read with the codec. Booleans,
// objects and arrays of other lengths need an explicit kind.
ValueKind InferKind(const Json& value, const std::string& where) {
    if (value.is_number()) return ValueKind::Float;
    if (value.is_string()) return ValueKind::Color;
    if (value.is_array() && value.size() == 2) return ValueKind::Vector2;
    if (value.is_array() && value.size() == 3) return ValueKind::Vector3;
    if (value.is_array() && value.size() == 4) return ValueKind::Color;
    throw ClipError{where + "cannot tell the kind of value " + value.dump() + "; give the curve a 'kind'"};
}

ValueKind ParseKind(const std::string& text, const std::string& where) {
    if (text == "Float") return ValueKind::Float;
    if (text == "Vector2") return ValueKind::Vector2;
    if (text == "Vector3") return ValueKind::Vector3;
    if (text == "Color") return ValueKind::Color;
    throw ClipError{where + "'" + text + "' is not one of: Float, Vector2, Vector3, Color"};
}

// Packs one key value by the curve's property, and by `Kind` only for named properties, so
// `Property` and `Kind` must be settled before the first call. Unused trailing components are
// zero.
Vector4 ReadKeyValue(const AnimationCurve& curve, const Json& value, const std::string& where) {
    switch (curve.Property) {
        case CurveProperty::LocalPosition:
        case CurveProperty::LocalScale:
            return Vector4(ReadWithCodec<Vector3>(value, where), 0.0f);
        case CurveProperty::LocalRotation: {
            const Quaternion rotation = ReadWithCodec<Quaternion>(value, where);
            // Stored as x, y, z, w; `Evaluate` and `Write` unpack in the same order.
            return Vector4(rotation.x, rotation.y, rotation.z, rotation.w);
        }
        case CurveProperty::Enabled:
            if (value.is_boolean()) return Vector4(value.get<bool>() ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
            if (!value.is_number()) throw ClipError{where + "expected true, false or a number, got " + JsonKind(value)};
            // The number is kept as given and compared with 0.5 only in `Write`, so a key of 0.4
            // switches the component off.
            return Vector4(value.get<float>(), 0.0f, 0.0f, 0.0f);
        case CurveProperty::Named:
            // Named properties go on to the switch over `Kind` below.
            break;
    }
    switch (curve.Kind) {
        case ValueKind::Float:
            return Vector4(ReadNumber(value, where), 0.0f, 0.0f, 0.0f);
        case ValueKind::Vector2:
            return Vector4(ReadWithCodec<Vector2>(value, where), 0.0f, 0.0f);
        case ValueKind::Vector3:
            return Vector4(ReadWithCodec<Vector3>(value, where), 0.0f);
        case ValueKind::Color: {
            const Color color = ReadWithCodec<Color>(value, where);
            return Vector4(color.r, color.g, color.b, color.a);
        }
    }
    return Vector4(0.0f);
}

// Reads the property first, since it decides whether `component` and `kind` are allowed, required
// or forbidden, then the kind, and the keys last because their values are read by both. `duration`
// is the inclusive upper limit for key times.
AnimationCurve ParseCurve(const Json& json, float duration, const std::string& where) {
    if (!json.is_object()) throw ClipError{where + "expected an object, got " + JsonKind(json)};
    CheckKeys(json, {"path", "property", "component", "kind", "keys"}, where);
    AnimationCurve curve;
    if (json.contains("path")) curve.Path = ReadString(json["path"], where + "path: ");
    const std::string property = ReadString(Required(json, "property", where), where + "property: ");
    if (property.empty()) throw ClipError{where + "property: the name is empty"};
    if (property == "LocalPosition") {
        curve.Property = CurveProperty::LocalPosition;
    } else if (property == "LocalRotation") {
        curve.Property = CurveProperty::LocalRotation;
    } else if (property == "LocalScale") {
        curve.Property = CurveProperty::LocalScale;
    } else if (property == "Enabled") {
        curve.Property = CurveProperty::Enabled;
    } else {
        // The built-in names are matched in exact case, so "localPosition" ends up here as a named
        // property and is not reported as an error.
        curve.Property = CurveProperty::Named;
        curve.PropertyName = property;
    }
    const bool named = curve.Property == CurveProperty::Named;
    // The transform properties have a fixed value type and belong to no listed component, so
    // either key would have no effect on them.
    if (!named && curve.Property != CurveProperty::Enabled && (json.contains("component") || json.contains("kind"))) {
        throw ClipError{where + "'component' and 'kind' are only for named properties, not " + property};
    }
    if (curve.Property == CurveProperty::Enabled) {
        if (json.contains("kind")) throw ClipError{where + "'kind' is only for named properties, not Enabled"};
        // The enabled flag has no fallback search like that of named properties: without a type
        // name nothing would match.
        curve.Component = ReadString(Required(json, "component", where), where + "component: ");
        if (curve.Component.empty()) throw ClipError{where + "component: the name is empty"};
    } else if (json.contains("component")) {
        // An empty name is accepted here and means the same as leaving the key out.
        curve.Component = ReadString(json["component"], where + "component: ");
    }

    const Json& keys = Required(json, "keys", where);
    if (!keys.is_array() || keys.empty()) throw ClipError{where + "keys: expected a non-empty array"};
    if (curve.Property == CurveProperty::Named) {
        if (json.contains("kind")) {
            curve.Kind = ParseKind(ReadString(json["kind"], where + "kind: "), where + "kind: ");
        } else {
            const std::string keyWhere = where + "keys[0]: ";
            // The loop over the keys has not run yet, so the first key must be checked here before
            // its value is looked at.
            if (!keys[0].is_object()) throw ClipError{keyWhere + "expected an object, got " + JsonKind(keys[0])};
            curve.Kind = InferKind(Required(keys[0], "value", keyWhere), keyWhere + "value: ");
        }
    }
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string keyWhere = where + "keys[" + std::to_string(i) + "]: ";
        const Json& key = keys[i];
        if (!key.is_object()) throw ClipError{keyWhere + "expected an object, got " + JsonKind(key)};
        CheckKeys(key, {"time", "value"}, keyWhere);
        Keyframe frame;
        frame.Time = ReadNumber(Required(key, "time", keyWhere), keyWhere + "time: ");
        if (frame.Time < 0.0f || frame.Time > duration) {
            throw ClipError{keyWhere + "time " + std::to_string(frame.Time) + " is outside the clip (0 to " +
                            std::to_string(duration) + ")"};
        }
        // Equal times are allowed and make a jump: with keys 0 at 0 s, 1 at 0.5 s, 3 at 0.5 s and
        // 3 at 1 s, the value climbs towards 1 and is 3 from 0.5 s on.
        if (!curve.Keys.empty() && frame.Time < curve.Keys.back().Time) {
            throw ClipError{keyWhere + "keys must be in order of time"};
        }
        frame.Value = ReadKeyValue(curve, Required(key, "value", keyWhere), keyWhere + "value: ");
        curve.Keys.push_back(frame);
    }
    return curve;
}

// Drops the components the kind does not use and picks the matching `PropertyValue` alternative;
// for a Color, x, y, z, w become r, g, b, a.
PropertyValue ToPropertyValue(ValueKind kind, const Vector4& value) {
    switch (kind) {
        case ValueKind::Float:
            return value.x;
        case ValueKind::Vector2:
            return Vector2(value);
        case ValueKind::Vector3:
            return Vector3(value);
        case ValueKind::Color:
            return Color{value.x, value.y, value.z, value.w};
    }
    return value.x;
}

/// Whether `component` is of the registered type called `name`.
bool IsOfType(const Component& component, const std::string& name) {
    // typeid on the reference gives the dynamic type, so the match is exact: a class derived from
    // the named type does not count, and an unregistered type matches no name.
    const ComponentType* type = ComponentRegistry::Global().Find(std::type_index(typeid(component)));
    return type && type->Name == name;
}

// Finds the component that a named channel drives, in the order of the object's component list.
// Destroyed components and those that are not a `PropertyTarget` are passed over before names are
// compared.
PropertyTarget* FindTarget(const GameObject& object, const AnimationChannel& curve) {
    for (const auto& component : object.Components()) {
        if (component->IsDestroyed()) continue;
        auto* target = dynamic_cast<PropertyTarget*>(component.get());
        if (!target) continue;
        if (curve.Component.empty()) {
            // With no component named, having the property decides, so a target without it does
            // not hide a later one that has it.
            if (target->GetProperty(curve.PropertyName)) return target;
            continue;
        }
        // With a component named, the first of that type is taken even if it lacks the property;
        // `Read` then finds no value.
        if (IsOfType(*component, curve.Component)) return target;
    }
    return nullptr;
}

// Widens by the alternative the property really holds, not by the channel's `Kind`, and pads with
// zeros as `ReadKeyValue` does.
Vector4 FromPropertyValue(const PropertyValue& value) {
    struct Widen {
        Vector4 operator()(float number) const { return Vector4(number, 0.0f, 0.0f, 0.0f); }
        Vector4 operator()(const Vector2& vector) const { return Vector4(vector, 0.0f, 0.0f); }
        Vector4 operator()(const Vector3& vector) const { return Vector4(vector, 0.0f); }
        Vector4 operator()(const Color& color) const { return Vector4(color.r, color.g, color.b, color.a); }
    };
    return std::visit(Widen{}, value);
}

// An object marked destroyed counts as absent, so callers have one null case to handle.
Transform* FindObject(Transform& root, const std::string& path) {
    Transform* target = path.empty() ? &root : root.Find(path);
    if (!target || target->Owner().IsDestroyed()) return nullptr;
    return target;
}

}  // namespace

// Finds the two keys around `time` by binary search and blends them. With keys 0 at 0 s and 2 at 1
// s, time 0.25 gives t = 0.25 and the value 0.5.
Vector4 AnimationCurve::Evaluate(float time) const {
    // Parsed curves have at least one key; this covers a curve filled in by code, for which
    // front() and back() would be undefined.
    if (Keys.empty()) return Vector4(0.0f);
    // Besides holding the end values, these two returns guarantee that the search below finds
    // neither begin() nor end(), so both `after` and `after - 1` are real keys.
    if (time <= Keys.front().Time) return Keys.front().Value;
    if (time >= Keys.back().Time) return Keys.back().Value;
    // Finds the first key strictly later than `time`; a time exactly on a key therefore starts
    // from that key, and from the last of several keys that share it.
    const auto after = std::upper_bound(Keys.begin(), Keys.end(), time,
                                        [](float t, const Keyframe& key) { return t < key.Time; });
    const Keyframe& b = *after;
    const Keyframe& a = *(after - 1);
    const float span = b.Time - a.Time;
    // Must come before the blending: between true at 0 s and false at 0.5 s, a mix at 0.3 s would
    // give 0.4, which `Write` takes as off, 0.2 s too early.
    if (Property == CurveProperty::Enabled) return a.Value;
    const float t = span > 0.0f ? (time - a.Time) / span : 1.0f;
    if (Property == CurveProperty::LocalRotation) {
        // The quaternion constructor takes w first, while the keys keep it last.
        const Quaternion from(a.Value.w, a.Value.x, a.Value.y, a.Value.z);
        const Quaternion to(b.Value.w, b.Value.x, b.Value.y, b.Value.z);
        const Quaternion turned = glm::slerp(from, to, t);
        return Vector4(turned.x, turned.y, turned.z, turned.w);
    }
    // Blends all four components; the unused ones are zero in both keys and stay zero.
    return glm::mix(a.Value, b.Value, t);
}

// The helpers throw `ClipError` without knowing the clip; the single handler at the end adds the
// name. A fault anywhere discards the whole clip, so no half-read one is returned.
AnimationClip AnimationClip::Parse(const Json& document, const std::string& name) {
    try {
        if (!document.is_object()) throw ClipError{"expected an object, got " + JsonKind(document)};
        CheckKeys(document, {"duration", "loop", "curves", "events"}, "");
        AnimationClip clip;
        clip.Name = name;
        // Read before the curves and events because their times are checked against it.
        clip.Duration = ReadNumber(Required(document, "duration", ""), "duration: ");
        // Written as a negation so that NaN is rejected along with zero and negative lengths.
        if (!(clip.Duration > 0.0f)) throw ClipError{"duration: must be above zero"};
        if (document.contains("loop")) {
            if (!document["loop"].is_boolean()) throw ClipError{"loop: expected a boolean, got " + JsonKind(document["loop"])};
            clip.Loop = document["loop"].get<bool>();
        }
        if (document.contains("curves")) {
            const Json& curves = document["curves"];
            if (!curves.is_array()) throw ClipError{"curves: expected an array, got " + JsonKind(curves)};
            for (std::size_t i = 0; i < curves.size(); ++i) {
                clip.Curves.push_back(ParseCurve(curves[i], clip.Duration, "curves[" + std::to_string(i) + "]: "));
            }
        }
        if (document.contains("events")) {
            const Json& events = document["events"];
            if (!events.is_array()) throw ClipError{"events: expected an array, got " + JsonKind(events)};
            for (std::size_t i = 0; i < events.size(); ++i) {
                const std::string where = "events[" + std::to_string(i) + "]: ";
                const Json& json = events[i];
                if (!json.is_object()) throw ClipError{where + "expected an object, got " + JsonKind(json)};
                CheckKeys(json, {"time", "method"}, where);
                AnimationEvent event;
                event.Time = ReadNumber(Required(json, "time", where), where + "time: ");
                if (event.Time < 0.0f || event.Time > clip.Duration) {
                    throw ClipError{where + "time " + std::to_string(event.Time) + " is outside the clip"};
                }
                event.Method = ReadString(Required(json, "method", where), where + "method: ");
                if (event.Method.empty()) throw ClipError{where + "method: the name is empty"};
                clip.Events.push_back(std::move(event));
            }
            // Events, unlike keys, may be listed in any order. The stable sort keeps those with
            // the same time in document order.
            std::stable_sort(clip.Events.begin(), clip.Events.end(),
                             [](const AnimationEvent& a, const AnimationEvent& b) { return a.Time < b.Time; });
        }
        return clip;
    } catch (const ClipError& error) {
        throw AnimationFileException(name, error.message);
    }
}

// Builds a new clip on each call; callers that want to share one must keep the returned pointer.
std::shared_ptr<const AnimationClip> AnimationClip::Load(const std::string& name) {
    return std::make_shared<const AnimationClip>(Parse(ReadAnimationFile(name), name));
}

// When two curves drive the same channel, the later one overwrites the earlier.
void AnimationClip::Apply(Transform& root, float time) const {
    for (const AnimationCurve& curve : Curves) curve.Write(root, curve.Evaluate(time));
}

// Packs the value in the layout that `Write` takes, so a result can be blended with a curve's
// sample or written back later. None is returned for an absent object, property or component,
// which keeps it distinct from a real zero.
std::optional<Vector4> AnimationChannel::Read(Transform& root) const {
    Transform* target = FindObject(root, Path);
    if (!target) return std::nullopt;
    switch (Property) {
        case CurveProperty::LocalPosition:
            return Vector4(target->LocalPosition(), 0.0f);
        case CurveProperty::LocalScale:
            return Vector4(target->LocalScale(), 0.0f);
        case CurveProperty::LocalRotation: {
            const Quaternion rotation = target->LocalRotation();
            return Vector4(rotation.x, rotation.y, rotation.z, rotation.w);
        }
        case CurveProperty::Named:
            if (const PropertyTarget* property = FindTarget(target->Owner(), *this)) {
                // Checked separately because a target found by its type name may still lack the
                // property.
                if (auto value = property->GetProperty(PropertyName)) return FromPropertyValue(*value);
            }
            return std::nullopt;
        case CurveProperty::Enabled:
            for (const auto& component : target->Owner().Components()) {
                if (!component->IsDestroyed() && IsOfType(*component, Component)) {
                    // Only the first live component of the type is reported, although `Write`
                    // switches all of them.
                    return Vector4(component->Enabled() ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f);
                }
            }
            return std::nullopt;
    }
    return std::nullopt;
}

// Undoes the packing of `Read` and `ReadKeyValue`. The transform setters take local values,
// relative to the parent object.
void AnimationChannel::Write(Transform& root, const Vector4& value) const {
    Transform* target = FindObject(root, Path);
    if (!target) return;
    switch (Property) {
        case CurveProperty::LocalPosition:
            target->SetLocalPosition(Vector3(value));
            break;
        case CurveProperty::LocalScale:
            target->SetLocalScale(Vector3(value));
            break;
        case CurveProperty::LocalRotation:
            target->SetLocalRotation(Quaternion(value.w, value.x, value.y, value.z));
            break;
        case CurveProperty::Named:
            if (PropertyTarget* property = FindTarget(target->Owner(), *this)) {
                // `Kind` alone chooses the alternative handed over, so it has to suit the
                // property: a Float curve passes on only x.
                property->SetProperty(PropertyName, ToPropertyValue(Kind, value));
            }
            break;
        case CurveProperty::Enabled: {
            // By index: a component switched on or off may add components to its object.
            const bool enabled = value.x >= 0.5f;
            const auto& components = target->Owner().Components();
            // The size is read again on each pass, and no iterator is held while `SetEnabled`
            // runs.
            for (std::size_t i = 0; i < components.size(); ++i) {
                engine::Component& component = *components[i];
                if (!component.IsDestroyed() && IsOfType(component, Component)) component.SetEnabled(enabled);
            }
            break;
        }
    }
}

}  // namespace engine::anim
