/*
 * Turns JSON values from scene files into typed component fields and raises `FieldError` when a
 * value does not fit. The `detail` readers check the JSON kind before they extract anything, and
 * `ThrowExpected` words the mismatch for them and for the codecs alike. Vectors, rotations and
 * colours are read from the value alone, while templates, sprites and object references are
 * resolved through the `LoadContext`. For those references a JSON null means none.
 */
#include "engine/core/FieldCodec.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

namespace engine {

namespace {

// Requires exactly `N` numbers, integers included. Components are written as they are checked, so
// a bad later element leaves `out` partly changed when the error is raised.
template <int N, class V>
void ReadFloats(const Json& value, V& out, const char* what) {
    if (!value.is_array() || value.size() != static_cast<std::size_t>(N)) ThrowExpected(what, value);
    for (int i = 0; i < N; ++i) {
        if (!value[static_cast<std::size_t>(i)].is_number()) ThrowExpected(what, value);
        out[i] = value[static_cast<std::size_t>(i)].template get<float>();
    }
}

[[noreturn]] void ThrowOutOfRange(const Json& value) {
    throw FieldError("the integer " + value.dump() + " is out of range");
}

}  // namespace

// Gives the size of an array as well, so a wrong element count shows in the message: two numbers
// for a `Vector3` read "expected [x, y, z], got an array of 2".
std::string JsonKind(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array of " + std::to_string(value.size());
        case Json::value_t::object: return "an object";
        default: return "an unsupported value";
    }
}

void ThrowExpected(const char* what, const Json& value) {
    throw FieldError(std::string("expected ") + what + ", got " + JsonKind(value));
}

namespace detail {

bool ReadBool(const Json& value) {
    if (!value.is_boolean()) ThrowExpected("a boolean", value);
    return value.get<bool>();
}

// JSON keeps non-negative integers unsigned: each kind is read whole before it is compared.
std::int64_t ReadSigned(const Json& value, std::int64_t min, std::int64_t max) {
    // True for signed and unsigned integers but not for floating-point values, so `3.0` is
    // refused.
    if (!value.is_number_integer()) ThrowExpected("an integer", value);
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        // The range test has to precede the cast: 9223372036854775808 would become negative and
        // slip under `max`.
        if (!std::in_range<std::int64_t>(number) || static_cast<std::int64_t>(number) > max) ThrowOutOfRange(value);
        return static_cast<std::int64_t>(number);
    }
    const auto number = value.get<std::int64_t>();
    if (number < min || number > max) ThrowOutOfRange(value);
    return number;
}

std::uint64_t ReadUnsigned(const Json& value, std::uint64_t max) {
    if (!value.is_number_integer()) ThrowExpected("an integer", value);
    if (!value.is_number_unsigned()) ThrowOutOfRange(value);  // negative
    const auto number = value.get<std::uint64_t>();
    if (number > max) ThrowOutOfRange(value);
    return number;
}

// Accepts integers too, so `3` reads as 3.0; integers beyond 2^53 may be rounded.
double ReadNumber(const Json& value) {
    if (!value.is_number()) ThrowExpected("a number", value);
    return value.get<double>();
}

// The reference points into `value`, so it must not be used after that JSON value is changed or
// destroyed.
const std::string& ReadString(const Json& value, const char* what) {
    if (!value.is_string()) ThrowExpected(what, value);
    return value.get_ref<const std::string&>();
}

// Null gives an empty optional, which keeps "no id" apart from an empty string.
std::optional<std::string> ReadId(const Json& value, const char* what) {
    if (value.is_null()) return std::nullopt;
    return ReadString(value, what);
}

void ReadMembers(const Json& value, const std::function<void(const std::string& name, const Json& item)>& read) {
    if (!value.is_object()) ThrowExpected("an object", value);
    for (const auto& [name, item] : value.items()) read(name, item);
}

std::size_t ReadArraySize(const Json& value) {
    if (!value.is_array()) ThrowExpected("an array", value);
    return value.size();
}

// `at` checks the index and throws the JSON library's own exception, not a `FieldError`, when it
// is past the end.
const Json& ArrayElement(const Json& value, std::size_t index) { return value.at(index); }

}  // namespace detail

void FieldCodec<Vector2>::Read(const Json& value, Vector2& out, LoadContext&) { ReadFloats<2>(value, out, "[x, y]"); }

void FieldCodec<Vector3>::Read(const Json& value, Vector3& out, LoadContext&) { ReadFloats<3>(value, out, "[x, y, z]"); }

void FieldCodec<Vector4>::Read(const Json& value, Vector4& out, LoadContext&) {
    ReadFloats<4>(value, out, "[x, y, z, w]");
}

void FieldCodec<Quaternion>::Read(const Json& value, Quaternion& out, LoadContext&) {
    // Only an object whose sole member is `euler` takes this path. Other objects fall through to
    // the four-number reader, whose message names both accepted forms.
    if (value.is_object() && value.size() == 1 && value.contains("euler")) {
        Vector3 degrees;
        ReadFloats<3>(value["euler"], degrees, "{\"euler\": [x, y, z]}");
        out = EulerDegrees(degrees);
        return;
    }
    Vector4 xyzw;
    ReadFloats<4>(value, xyzw, "[x, y, z, w] or {\"euler\": [x, y, z]}");
    // The file order is x, y, z, w, but this constructor takes w first.
    const Quaternion rotation(xyzw.w, xyzw.x, xyzw.y, xyzw.z);
    // A length near zero gives no direction to normalize. Other lengths are accepted and scaled:
    // `[0, 0, 0, 2]` becomes `[0, 0, 0, 1]`.
    if (glm::length(rotation) < 1e-6f) throw FieldError("a rotation cannot be all zeros");
    out = glm::normalize(rotation);
}

void FieldCodec<Color>::Read(const Json& value, Color& out, LoadContext&) {
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // Checking length and digits first means `std::stoi` below always gets two hex digits, so
        // it can neither throw nor stop early. The `unsigned char` parameter matters because
        // `std::isxdigit` is undefined for negative values.
        const bool hex = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
                         std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c); });
        if (!hex) throw FieldError("'" + text + "' is not a colour of the form #rrggbb or #rrggbbaa");
        // Reads two digits as 0 to 255 and scales them to 0 to 1: `#ff8000` gives 1, 128/255
        // (about 0.502) and 0, with alpha 1 because no fourth pair follows.
        const auto channel = [&](std::size_t at) { return static_cast<float>(std::stoi(text.substr(at, 2), nullptr, 16)) / 255.0f; };
        out = {channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0f};
        return;
    }
    if (!value.is_array() || (value.size() != 3 && value.size() != 4)) {
        ThrowExpected("[r, g, b], [r, g, b, a] or \"#rrggbb\"", value);
    }
    // Alpha keeps its 1 when the array has three elements. Numbers are taken as written, without
    // scaling or clamping.
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!value[i].is_number()) ThrowExpected("[r, g, b], [r, g, b, a] or \"#rrggbb\"", value);
        channels[i] = value[i].get<float>();
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
}

void FieldCodec<TemplateRef>::Read(const Json& value, TemplateRef& out, LoadContext& context) {
    // Cleared first, so null, or an error below, leaves no earlier reference in the field.
    out = {};
    if (value.is_null()) return;
    if (!value.is_string()) ThrowExpected("the name of a template", value);
    out = context.Template(value.get<std::string>());
}

void FieldCodec<Sprite>::Read(const Json& value, Sprite& out, LoadContext& context) {
    out = {};
    if (value.is_null()) return;
    if (!value.is_string()) ThrowExpected("the name of a sprite", value);
    out = context.SpriteNamed(value.get<std::string>());
}

void FieldCodec<GameObject*>::Read(const Json& value, GameObject*& out, LoadContext& context) {
    out = nullptr;
    if (value.is_null()) return;
    if (!value.is_string()) ThrowExpected("the id of an object", value);
    // The callback holds a reference to the field itself, so the component must stay at the same
    // address until the context has called it. Until then the field is null.
    context.DeferObject(value.get<std::string>(), [&out](GameObject& object) { out = &object; });
}

void FieldCodec<Transform*>::Read(const Json& value, Transform*& out, LoadContext& context) {
    out = nullptr;
    if (value.is_null()) return;
    if (!value.is_string()) ThrowExpected("the id of an object", value);
    // Files name the object, not its transform, so the id is looked up as for a `GameObject*` and
    // the transform taken from the result. The same lifetime rule applies to `out`.
    context.DeferObject(value.get<std::string>(), [&out](GameObject& object) { out = &object.GetTransform(); });
}

}  // namespace engine
