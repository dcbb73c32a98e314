#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Math.h"

namespace engine {
class Transform;
}

namespace engine::anim {

/// What a curve drives on its object.
enum class CurveProperty { LocalPosition, LocalRotation, LocalScale, Named, Enabled };

/// The kind of value a named-property curve writes (`PropertyValue`'s alternatives).
enum class ValueKind { Float, Vector2, Vector3, Color };

/// One key of a curve: a time in seconds and a value (a quaternion is kept as x, y, z, w).
struct Keyframe {
    /// Seconds from the start of the clip.
    float Time = 0.0f;
    /// The value; unused trailing components are zero.
    Vector4 Value{0.0f};
};

/// One property of one object below the animated object, as a curve names it. Curves of two
/// clips that name the same channel drive the same value (a cross-fade blends them).
struct AnimationChannel {
    /// Names from the animated object down to the driven one ("Body/Head"; empty for itself).
    std::string Path;
    /// What is driven.
    CurveProperty Property = CurveProperty::LocalPosition;
    /// For named properties: the registered component type to drive (empty: the first
    /// `PropertyTarget` of the object that has the property). For the enabled flag: the
    /// registered type whose components on the object are switched.
    std::string Component;
    /// For named properties: the property name, such as "Color" or "Alpha".
    std::string PropertyName;
    /// For named properties: the kind of the values.
    ValueKind Kind = ValueKind::Vector3;

    /// Whether both name the same property of the same object.
    friend bool operator==(const AnimationChannel&, const AnimationChannel&) = default;

    /// The value the channel has now on the objects below `root` (the enabled flag as 1 or 0, of
    /// the first component of the type); none when the object or property is absent.
    std::optional<Vector4> Read(Transform& root) const;
    /// Sets the channel to `value` on the objects below `root`; an absent object or property is
    /// skipped. The enabled flag is set on every component of the type when `value.x` is at
    /// least 0.5 and cleared otherwise.
    void Write(Transform& root, const Vector4& value) const;
};

/// Keys of one channel, interpolated linearly (rotations are slerped, the shortest way round);
/// the enabled flag is stepped: each key holds until the next.
struct AnimationCurve : AnimationChannel {
    /// Keys by ascending time; at least one.
    std::vector<Keyframe> Keys;

    /// The value at `time`: the first or last key outside their range, else the interpolation of
    /// the two keys around it (the earlier key's value for the enabled flag).
    Vector4 Evaluate(float time) const;
};

/// A moment of a clip at which a method of the animated object's components is called.
struct AnimationEvent {
    /// Seconds from the start of the clip.
    float Time = 0.0f;
    /// The method name handed to `AnimationEventReceiver::OnAnimationEvent`.
    std::string Method;
};

/// An animation clip read from a JSON text resource:
///
/// ```json
/// { "duration": 1.0, "loop": true,
///   "curves": [
///     { "path": "Body", "property": "LocalPosition",
///       "keys": [ {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 2, 0]} ] },
///     { "path": "", "property": "LocalRotation",
///       "keys": [ {"time": 0, "value": {"euler": [0, 0, 0]}}, {"time": 1, "value": [0, 0.7071, 0, 0.7071]} ] },
///     { "path": "Icon", "property": "Color", "component": "Image", "kind": "Color",
///       "keys": [ {"time": 0, "value": "#ffffff"}, {"time": 1, "value": [1, 0, 0, 1]} ] },
///     { "path": "Body/Head", "property": "Enabled", "component": "MeshRenderer",
///       "keys": [ {"time": 0, "value": true}, {"time": 0.5, "value": false} ] } ],
///   "events": [ {"time": 0.5, "method": "OnStartMove"} ] }
/// ```
///
/// `property` is "LocalPosition", "LocalScale" ([x, y, z]), "LocalRotation" ([x, y, z, w] or
/// {"euler": [x, y, z]} in degrees), "Enabled" or the name of a `PropertyTarget` property.
/// "Enabled" switches the enabled flag of the components of the registered type `component`
/// (required) on the object; its keys are stepped, each holding until the next, and a value is
/// true or false or a number (0.5 or more means enabled). A named property's `kind` ("Float",
/// "Vector2", "Vector3", "Color") may be left out when the first key tells it: a number is a
/// Float, two numbers a Vector2, three a Vector3, four or a "#rrggbb" text a Color.
/// Required: `duration`; a curve's `property` and `keys` (and `component` for "Enabled"); a
/// key's `time` and `value`; an event's `time` and `method`. `loop` defaults to false, `path` to
/// the animated object itself. Key and event times lie within the clip, keys in order of time.
class AnimationClip {
public:
    /// The resource name the clip was read from.
    std::string Name;
    /// Length in seconds (above zero).
    float Duration = 1.0f;
    /// Whether playback wraps to the start at the end.
    bool Loop = false;
    /// The curves, applied in order.
    std::vector<AnimationCurve> Curves;
    /// The events by ascending time.
    std::vector<AnimationEvent> Events;

    /// Reads a clip from its JSON; errors raise `AnimationFileException` naming `name`.
    static AnimationClip Parse(const Json& document, const std::string& name);

    /// Reads the clip text resource `name` of the current resources.
    static std::shared_ptr<const AnimationClip> Load(const std::string& name);

    /// Sets every curve's property at `time` (seconds, within the clip) on the objects below `root`.
    /// Curves whose object or property is absent are skipped.
    void Apply(Transform& root, float time) const;
};

}  // namespace engine::anim
