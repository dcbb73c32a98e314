#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/core/LoadContext.h"
#include "engine/core/Math.h"

namespace engine {

/// The JSON kind of `value` in words, for messages.
std::string JsonKind(const Json& value);

/// Raises "expected <what>, got <kind of value>".
[[noreturn]] void ThrowExpected(const char* what, const Json& value);

namespace detail {
template <class V>
concept Record = requires(FieldList<V>& fields) { V::Describe(fields); };

template <int N, class V>
void ReadFloats(const Json& value, V& out, const char* what) {
    if (!value.is_array() || value.size() != static_cast<std::size_t>(N)) ThrowExpected(what, value);
    for (int i = 0; i < N; ++i) {
        if (!value[static_cast<std::size_t>(i)].is_number()) ThrowExpected(what, value);
        out[i] = value[static_cast<std::size_t>(i)].template get<float>();
    }
}

/// Stores `number` in `out`, or raises "the integer <number> is out of range" when `V` cannot hold it.
template <class N, class V>
void ReadInRange(N number, V& out) {
    if (!std::in_range<V>(number)) throw FieldError("the integer " + std::to_string(number) + " is out of range");
    out = static_cast<V>(number);
}

/// Runs `read`, prefixing the message of a failure with `where` (".Name" or "[3]").
template <class F>
void Nested(const std::string& where, F&& read) {
    try {
        read();
    } catch (const FieldError& error) {
        const std::string message = error.what();
        throw FieldError(where + (message.rfind('.', 0) == 0 || message.rfind('[', 0) == 0 ? "" : ": ") + message);
    }
}
}  // namespace detail

/// Numbers, booleans, enumerations (by member name) and records.
template <class V>
struct FieldCodec {
    static void Read(const Json& value, V& out, LoadContext& context) {
        if constexpr (std::is_same_v<V, bool>) {
            if (!value.is_boolean()) ThrowExpected("a boolean", value);
            out = value.get<bool>();
        } else if constexpr (std::is_integral_v<V>) {
            if (!value.is_number_integer()) ThrowExpected("an integer", value);
            // JSON keeps non-negative integers unsigned: read each kind whole before comparing.
            if (value.is_number_unsigned()) {
                detail::ReadInRange(value.get<std::uint64_t>(), out);
            } else {
                detail::ReadInRange(value.get<std::int64_t>(), out);
            }
        } else if constexpr (std::is_floating_point_v<V>) {
            if (!value.is_number()) ThrowExpected("a number", value);
            out = value.get<V>();
        } else if constexpr (std::is_enum_v<V>) {
            if (!value.is_string()) ThrowExpected("the name of a member", value);
            const auto& name = value.get_ref<const std::string&>();
            std::string members;
            for (const auto& [memberName, member] : EnumNames<V>::Members()) {
                if (memberName == name) {
                    out = member;
                    return;
                }
                members += (members.empty() ? "" : ", ") + memberName;
            }
            throw FieldError("'" + name + "' is not one of: " + members);
        } else if constexpr (detail::Record<V>) {
            if (!value.is_object()) ThrowExpected("an object", value);
            const auto& fields = FieldList<V>::Of();
            for (const auto& [key, item] : value.items()) {
                const auto* field = fields.Find(key);
                if (!field) throw FieldError("." + key + ": no such field");
                detail::Nested("." + key, [&] { field->Read(out, item, context); });
            }
        } else {
            static_assert(sizeof(V) == 0, "no scene-file reader for this field type");
        }
    }
};

template <>
struct FieldCodec<std::string> {
    static void Read(const Json& value, std::string& out, LoadContext&) {
        if (!value.is_string()) ThrowExpected("a string", value);
        out = value.get<std::string>();
    }
};

template <>
struct FieldCodec<Vector2> {
    static void Read(const Json& value, Vector2& out, LoadContext&) { detail::ReadFloats<2>(value, out, "[x, y]"); }
};

template <>
struct FieldCodec<Vector3> {
    static void Read(const Json& value, Vector3& out, LoadContext&) { detail::ReadFloats<3>(value, out, "[x, y, z]"); }
};

template <>
struct FieldCodec<Vector4> {
    static void Read(const Json& value, Vector4& out, LoadContext&) { detail::ReadFloats<4>(value, out, "[x, y, z, w]"); }
};

/// A rotation: `[x, y, z, w]` or `{"euler": [x, y, z]}` in degrees.
template <>
struct FieldCodec<Quaternion> {
    static void Read(const Json& value, Quaternion& out, LoadContext& context);
};

/// A colour: `[r, g, b]`, `[r, g, b, a]` (0 to 1) or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static void Read(const Json& value, Color& out, LoadContext& context);
};

template <>
struct FieldCodec<TemplateRef> {
    static void Read(const Json& value, TemplateRef& out, LoadContext& context);
};

template <>
struct FieldCodec<Sprite> {
    static void Read(const Json& value, Sprite& out, LoadContext& context);
};

/// An object of the same file, by id; `null` for none.
template <>
struct FieldCodec<GameObject*> {
    static void Read(const Json& value, GameObject*& out, LoadContext& context);
};

template <>
struct FieldCodec<Transform*> {
    static void Read(const Json& value, Transform*& out, LoadContext& context);
};

/// A component of the same file: its id, or the id of an object whose first `C` is meant.
template <class C>
    requires std::is_base_of_v<Component, C>
struct FieldCodec<C*> {
    static void Read(const Json& value, C*& out, LoadContext& context) {
        out = nullptr;
        if (value.is_null()) return;
        if (!value.is_string()) ThrowExpected("the id of a component or object", value);
        const ComponentType* type = ComponentRegistry::Global().Find(std::type_index(typeid(C)));
        context.DeferComponent(value.get<std::string>(), type ? type->Name : "the requested type",
                               [&out](Component& component) {
                                   out = dynamic_cast<C*>(&component);
                                   return out != nullptr;
                               });
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static void Read(const Json& value, std::vector<V>& out, LoadContext& context) {
        if (!value.is_array()) ThrowExpected("an array", value);
        out.clear();
        out.resize(value.size());  // sized first: deferred references keep pointing at the elements
        for (std::size_t i = 0; i < value.size(); ++i) {
            detail::Nested("[" + std::to_string(i) + "]", [&] { FieldCodec<V>::Read(value[i], out[i], context); });
        }
    }
};

template <class T, class V>
SceneFieldCodec::Entry<T> SceneFieldCodec::Make(std::string name, V T::*member) {
    return {std::move(name), [member](T& target, const Json& value, LoadContext& context) {
                FieldCodec<V>::Read(value, target.*member, context);
            }};
}

}  // namespace engine
