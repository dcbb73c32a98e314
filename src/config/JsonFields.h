#pragma once

#include <concepts>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/DeclaredFields.h"

namespace config {

/// The JSON value type of every document of the game (members keep their order).
using Json = nlohmann::ordered_json;

/// One named member of an enumeration.
template <class E>
struct EnumMember {
    /// The member's name as documents write it.
    std::string_view Name;
    /// The member's value.
    E Value;
};

/// An enumeration whose member names are registered once, by a function `EnumMembers(E)` in the
/// enumeration's namespace that returns its `EnumMember`s (found by argument-dependent lookup).
template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E value) {
    { EnumMembers(value).begin()->Name } -> std::convertible_to<std::string_view>;
};

/// The name of `value`, or none when it is no registered member.
template <NamedEnum E>
std::optional<std::string_view> EnumName(E value) {
    for (const auto& member : EnumMembers(E{})) {
        if (member.Value == value) return member.Name;
    }
    return std::nullopt;
}

/// How the game's JSON documents read and write a declared field (by `JsonCodec<V>`).
struct JsonFieldCodec {
    /// One JSON field of a `T`.
    template <class T>
    struct Entry {
        /// The member name.
        std::string Name;
        /// Reads the member's value into the field of a record.
        std::function<void(T&, const Json&)> Read;
        /// Gives the JSON value of the field of a record.
        std::function<Json(const T&)> Write;
    };

    /// The field `member` under the member name `name`; defined in config/JsonConventions.h.
    template <class T, class V>
    static Entry<T> Make(std::string name, V T::*member);
};

/// The declared JSON fields of a record or model type `T`, which lists them once in
/// `static void Describe(Fields<T>& fields)`: `fields.Field("Id", &T::Id).Field("Speed", &T::Speed);`.
/// The same list serves reading and writing; members are written in the listed order. The file
/// that defines `Describe` includes config/JsonConventions.h.
template <class T>
using Fields = engine::DeclaredFields<T, JsonFieldCodec>;

}  // namespace config
