#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldList.h"
#include "engine/core/GameObject.h"
#include "engine/core/LoadContext.h"
#include "engine/core/Math.h"

namespace engine {

/// The JSON kind of `value` in words, for messages.
std::string JsonKind(const Json& value);

/// Raises "expected <what>, got <kind of value>".
[[noreturn]] void ThrowExpected(const char* what, const Json& value);

// The readers below look at JSON values only through the functions of `detail`, defined in
// FieldCodec.cpp, so that a file that declares fields needs no JSON library.

namespace detail {
template <class V>
concept Record = requires(FieldList<V>& fields) { V::Describe(fields); };

/// A JSON boolean.
bool ReadBool(const Json& value);
/// A JSON integer from `min` to `max`; raises "the integer <n> is out of range" outside them.
std::int64_t ReadSigned(const Json& value, std::int64_t min, std::int64_t max);
/// A JSON integer from 0 to `max`; raises "the integer <n> is out of range" outside them.
std::uint64_t ReadUnsigned(const Json& value, std::uint64_t max);
/// A JSON number.
double ReadNumber(const Json& value);
/// A JSON string; `what` names the expected value in the message for anything else.
const std::string& ReadString(const Json& value, const char* what);
/// None for null, else the id string (an error for anything else).
std::optional<std::string> ReadId(const Json& value, const char* what);
/// Calls `read` with each member of a JSON object, in order.
void ReadMembers(const Json& value, const std::function<void(const std::string& name, const Json& item)>& read);
/// The length of a JSON array.
std::size_t ReadArraySize(const Json& value);
/// Element `index` of a JSON array.
const Json& ArrayElement(const Json& value, std::size_t index);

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
            out = detail::ReadBool(value);
        } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
            out = static_cast<V>(detail::ReadSigned(value, std::numeric_limits<V>::min(), std::numeric_limits<V>::max()));
        } else if constexpr (std::is_integral_v<V>) {
            out = static_cast<V>(detail::ReadUnsigned(value, std::numeric_limits<V>::max()));
        } else if constexpr (std::is_floating_point_v<V>) {
            out = static_cast<V>(detail::ReadNumber(value));
        } else if constexpr (std::is_enum_v<V>) {
            const std::string& name = detail::ReadString(value, "the name of a member");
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
            const auto& fields = FieldList<V>::Of();
            detail::ReadMembers(value, [&](const std::string& key, const Json& item) {
                const auto* field = fields.Find(key);
                if (!field) throw FieldError("." + key + ": no such field");
                detail::Nested("." + key, [&] { field->Read(out, item, context); });
            });
        } else {
            static_assert(sizeof(V) == 0, "no scene-file reader for this field type");
        }
    }
};

template <>
struct FieldCodec<std::string> {
    static void Read(const Json& value, std::string& out, LoadContext&) { out = detail::ReadString(value, "a string"); }
};

/// `[x, y]`.
template <>
struct FieldCodec<Vector2> {
    static void Read(const Json& value, Vector2& out, LoadContext& context);
};

/// `[x, y, z]`.
template <>
struct FieldCodec<Vector3> {
    static void Read(const Json& value, Vector3& out, LoadContext& context);
};

/// `[x, y, z, w]`.
template <>
struct FieldCodec<Vector4> {
    static void Read(const Json& value, Vector4& out, LoadContext& context);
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
        const std::optional<std::string> id = detail::ReadId(value, "the id of a component or object");
        if (!id) return;
        const ComponentType* type = ComponentRegistry::Global().Find(std::type_index(typeid(C)));
        context.DeferComponent(*id, type ? type->Name : "the requested type", [&out](Component& component) {
            out = dynamic_cast<C*>(&component);
            return out != nullptr;
        });
    }
};

template <class V>
struct FieldCodec<std::vector<V>> {
    static void Read(const Json& value, std::vector<V>& out, LoadContext& context) {
        const std::size_t size = detail::ReadArraySize(value);
        out.clear();
        out.resize(size);  // sized first: deferred references keep pointing at the elements
        for (std::size_t i = 0; i < size; ++i) {
            detail::Nested("[" + std::to_string(i) + "]",
                           [&] { FieldCodec<V>::Read(detail::ArrayElement(value, i), out[i], context); });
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
