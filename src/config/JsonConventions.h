#pragma once

#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/JsonFields.h"
#include "engine/core/Clock.h"

namespace config {

/// A document that is not valid JSON, or a value of the wrong JSON type for its field. The
/// message starts with the path of the value (".Stickmans[2].Health: expected an integer, got string").
class JsonReadException : public std::runtime_error {
public:
    explicit JsonReadException(const std::string& message) : std::runtime_error(message) {}
};

/// Reads booleans leniently: a JSON true gives true; any other value gives true only when its
/// text is "1" (the number 1 or the string "1"); false, 0, other numbers, other strings
/// (including "true") and null give false. Writes the JSON literals true and false.
class BoolConverter {
public:
    /// Whether the converter handles values of type `T`: booleans only.
    template <class T>
    static constexpr bool CanConvert() noexcept {
        return std::is_same_v<std::remove_cv_t<T>, bool>;
    }

    /// The boolean that `value` describes; false when there is no value (null pointer). Arrays
    /// and objects are no boolean at all and raise `JsonReadException`.
    static bool ReadJson(const Json* value);

    /// The boolean that `value` describes (see the class).
    static bool ReadJson(const Json& value) { return ReadJson(&value); }

    /// The JSON literal of `value`.
    static Json WriteJson(bool value) { return Json(value); }
};

/// A record type that declares its JSON fields.
template <class T>
concept DescribedRecord = requires(Fields<T>& fields) { T::Describe(fields); };

namespace detail {

/// Runs `read`, putting `where` (".Name" or "[3]") before the message of a failure.
template <class F>
void AtPath(const std::string& where, F&& read) {
    try {
        read();
    } catch (const JsonReadException& error) {
        const std::string message = error.what();
        const bool nested = !message.empty() && (message.front() == '.' || message.front() == '[');
        throw JsonReadException(where + (nested ? "" : ": ") + message);
    }
}

/// Raises "expected <what>, got <JSON type>".
[[noreturn]] void ThrowExpected(std::string_view what, const Json& value);

/// The shortest decimal text of `value` as a double that reads back as the same float.
double ShortestDouble(float value);

/// The decimal integer of a whole member name, or none.
std::optional<std::int32_t> ParseMapKey(std::string_view name);

}  // namespace detail

/// Reads and writes values of type `V` by the game's JSON conventions. Strings, date-times,
/// optionals, lists and integer-keyed maps have their own versions below; this one serves booleans,
/// numbers, named enumerations and described records.
template <class V>
struct JsonCodec {
    /// Reads `value` into `out`; raises `JsonReadException` for a value of the wrong JSON type.
    static void Read(const Json& value, V& out) {
        if constexpr (std::is_same_v<V, bool>) {
            out = BoolConverter::ReadJson(value);
        } else if constexpr (std::is_integral_v<V>) {
            if (!value.is_number_integer()) detail::ThrowExpected("an integer", value);
            if (value.is_number_unsigned()) {
                const auto number = value.get<std::uint64_t>();
                if (number > static_cast<std::uint64_t>(std::numeric_limits<V>::max())) {
                    throw JsonReadException("the integer " + std::to_string(number) + " is out of range");
                }
                out = static_cast<V>(number);
            } else {
                const auto number = value.get<std::int64_t>();
                if (!std::in_range<V>(number)) {
                    throw JsonReadException("the integer " + std::to_string(number) + " is out of range");
                }
                out = static_cast<V>(number);
            }
        } else if constexpr (std::is_floating_point_v<V>) {
            if (!value.is_number()) detail::ThrowExpected("a number", value);
            out = static_cast<V>(value.get<double>());
        } else if constexpr (NamedEnum<V>) {
            ReadEnum(value, out);
        } else if constexpr (DescribedRecord<V>) {
            if (!value.is_object()) detail::ThrowExpected("an object", value);
            for (const auto& field : Fields<V>::Of().All()) {
                const auto member = value.find(field.Name);
                if (member == value.end()) continue;
                detail::AtPath("." + field.Name, [&] { field.Read(out, *member); });
            }
        } else {
            static_assert(sizeof(V) == 0, "no JSON form for this type");
        }
    }

    /// The JSON value of `value`.
    static Json Write(const V& value) {
        if constexpr (std::is_same_v<V, bool>) {
            return BoolConverter::WriteJson(value);
        } else if constexpr (std::is_integral_v<V>) {
            return Json(value);
        } else if constexpr (std::is_same_v<V, float>) {
            return Json(detail::ShortestDouble(value));
        } else if constexpr (std::is_floating_point_v<V>) {
            return Json(static_cast<double>(value));
        } else if constexpr (NamedEnum<V>) {
            if (const auto name = EnumName(value)) return Json(std::string(*name));
            return Json(static_cast<std::underlying_type_t<V>>(value));
        } else if constexpr (DescribedRecord<V>) {
            Json object = Json::object();
            for (const auto& field : Fields<V>::Of().All()) object[field.Name] = field.Write(value);
            return object;
        } else {
            static_assert(sizeof(V) == 0, "no JSON form for this type");
        }
    }

private:
    static void ReadEnum(const Json& value, V& out) {
        using Underlying = std::underlying_type_t<V>;
        if (value.is_number_integer()) {
            Underlying number{};
            JsonCodec<Underlying>::Read(value, number);
            out = static_cast<V>(number);
            return;
        }
        if (!value.is_string()) detail::ThrowExpected("a member name or an integer", value);
        const auto& name = value.template get_ref<const std::string&>();
        std::string names;
        for (const auto& member : EnumMembers(V{})) {
            if (member.Name == name) {
                out = member.Value;
                return;
            }
            names += (names.empty() ? "" : ", ") + std::string(member.Name);
        }
        throw JsonReadException("'" + name + "' is not one of: " + names);
    }
};

/// Strings are JSON strings.
template <>
struct JsonCodec<std::string> {
    /// Reads a JSON string.
    static void Read(const Json& value, std::string& out) {
        if (!value.is_string()) detail::ThrowExpected("a string", value);
        out = value.get<std::string>();
    }
    /// The JSON string of `value`.
    static Json Write(const std::string& value) { return Json(value); }
};

/// Date-times in ISO 8601 with their UTC offset: "2026-03-01T09:30:05.25+03:00", with up to
/// seven fraction digits (trailing zeros and an empty fraction left out). Reading accepts an
/// offset, "Z" (offset 0) or no suffix (a local time with offset 0); more than seven fraction
/// digits are cut to seven. Times outside the range of the system clock (about the years 1678
/// to 2261) are no date-times.
template <>
struct JsonCodec<engine::LocalDateTime> {
    /// Reads a date-time string.
    static void Read(const Json& value, engine::LocalDateTime& out);
    /// The date-time string of `value`.
    static Json Write(const engine::LocalDateTime& value) { return Json(Format(value)); }
    /// The text of `value` (see the class).
    static std::string Format(const engine::LocalDateTime& value);
    /// The date-time of `text`; raises `JsonReadException` when it is no such text.
    static engine::LocalDateTime Parse(std::string_view text);
};

/// An absent value is JSON null; null reads as absent.
template <class V>
struct JsonCodec<std::optional<V>> {
    /// Reads null as absent, anything else as a present value.
    static void Read(const Json& value, std::optional<V>& out) {
        if (value.is_null()) {
            out.reset();
            return;
        }
        V read{};
        JsonCodec<V>::Read(value, read);
        out = std::move(read);
    }
    /// null for an absent value.
    static Json Write(const std::optional<V>& value) { return value ? JsonCodec<V>::Write(*value) : Json(nullptr); }
};

/// Lists and arrays are JSON arrays; reading replaces the whole list.
template <class V>
struct JsonCodec<std::vector<V>> {
    /// Reads a JSON array element by element.
    static void Read(const Json& value, std::vector<V>& out) {
        if (!value.is_array()) detail::ThrowExpected("an array", value);
        std::vector<V> read;
        read.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i) {
            V item{};
            detail::AtPath("[" + std::to_string(i) + "]", [&] { JsonCodec<V>::Read(value[i], item); });
            read.push_back(std::move(item));
        }
        out = std::move(read);
    }
    /// The JSON array of `value`.
    static Json Write(const std::vector<V>& value) {
        Json array = Json::array();
        for (const auto& item : value) array.push_back(JsonCodec<V>::Write(item));
        return array;
    }
};

/// Integer-keyed maps are JSON objects whose member names are the keys in decimal.
template <class V>
struct JsonCodec<std::map<std::int32_t, V>> {
    /// Reads a JSON object; a member name that is no decimal 32-bit integer is an error.
    static void Read(const Json& value, std::map<std::int32_t, V>& out) {
        if (!value.is_object()) detail::ThrowExpected("an object", value);
        std::map<std::int32_t, V> read;
        for (const auto& [name, item] : value.items()) {
            const auto key = detail::ParseMapKey(name);
            if (!key) throw JsonReadException("the member name '" + name + "' is no integer key");
            V entry{};
            detail::AtPath("." + name, [&] { JsonCodec<V>::Read(item, entry); });
            read[*key] = std::move(entry);
        }
        out = std::move(read);
    }
    /// The JSON object of `value`, in key order.
    static Json Write(const std::map<std::int32_t, V>& value) {
        Json object = Json::object();
        for (const auto& [key, item] : value) object[std::to_string(key)] = JsonCodec<V>::Write(item);
        return object;
    }
};

template <class T, class V>
JsonFieldCodec::Entry<T> JsonFieldCodec::Make(std::string name, V T::*member) {
    return {
        std::move(name),
        [member](T& record, const Json& value) { JsonCodec<V>::Read(value, record.*member); },
        [member](const T& record) { return JsonCodec<V>::Write(record.*member); },
    };
}

/// The reading and writing of every JSON document of the game.
class JsonConventions {
public:
    /// Parses JSON text; raises `JsonReadException` when it is not valid JSON.
    static Json Parse(std::string_view text);

    /// Compact JSON text of `value`: no indentation, no line breaks.
    static std::string Dump(const Json& value);

    /// The JSON value of `value`.
    template <class T>
    static Json ToJson(const T& value) {
        return JsonCodec<T>::Write(value);
    }

    /// A fresh `T` (all zero, absent) filled from `value`.
    template <class T>
    static T FromJson(const Json& value) {
        T result{};
        JsonCodec<T>::Read(value, result);
        return result;
    }

    /// Compact JSON text of `value`.
    template <class T>
    static std::string Serialize(const T& value) {
        return Dump(ToJson(value));
    }

    /// A fresh `T` filled from JSON text.
    template <class T>
    static T Deserialize(std::string_view text) {
        return FromJson<T>(Parse(text));
    }

    /// Fills the existing `target` from JSON text: members present overwrite their fields, the
    /// others keep their values. A failure may leave some fields already overwritten.
    template <class T>
    static void Populate(std::string_view text, T& target) {
        JsonCodec<T>::Read(Parse(text), target);
    }
};

}  // namespace config
