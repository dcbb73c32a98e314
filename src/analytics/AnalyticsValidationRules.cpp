/*
 * Holds the tables and checks that decide whether a typed parameter may be added and which postfix
 * it gets. Enumeration values index the tables directly, so a postfix or a name is found by
 * position. Key checks ignore ASCII case, and range and length checks compare against fixed
 * limits. A check returns silently when the input passes and raises an analytics exception when it
 * does not, with the message built in a few shared throwing helpers for ranges and lengths.
 */
#include "analytics/AnalyticsValidationRules.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string>

#include "analytics/AnalyticsExceptions.h"

namespace analytics {
namespace {

/// Whether `key` lower-cased (ASCII letters only) equals `lower`.
bool EqualsLowerCased(std::string_view key, std::string_view lower) noexcept {
    // Only `key` is folded, so the text in `lower` must already be lower case or it can never
    // match. "Geo_City" equals "geo_city". Folding by hand keeps the result independent of the
    // locale and needs no copy of the key.
    if (key.size() != lower.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        char c = key[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// Turns an enumeration value into its table entry, for instance `IntPostfixTypeLimit` 1 into
// "/ui16". A cast can produce a value with no member, so the index is checked first: 4 raises an
// error whose text is "4". The negative test comes before the cast to size_t, which would turn -1
// into a huge number.
template <class Enum, std::size_t N>
std::string_view Lookup(const std::array<std::string_view, N>& table, Enum value) {
    const auto index = static_cast<std::int32_t>(value);
    if (index < 0 || static_cast<std::size_t>(index) >= N) throw std::out_of_range(std::to_string(index));
    return table[static_cast<std::size_t>(index)];
}

// Unlike `Lookup` this does not raise for an unknown value but returns its number, so that it can
// be used while an error message is being built.
template <class Enum, std::size_t N>
std::string NameOf(const std::array<std::string_view, N>& names, Enum value) {
    const auto index = static_cast<std::int32_t>(value);
    if (index < 0 || static_cast<std::size_t>(index) >= N) return std::to_string(index);
    return std::string(names[static_cast<std::size_t>(index)]);
}

// The order of entries in these tables must follow the numbers of the enumeration that indexes
// them. A new member needs an entry in its postfix table and its name table, and the array size
// has to grow with it: an entry left out would compile and give an empty text.
constexpr std::array<std::string_view, 6> StringPostfixes{"/s", "/longs", "/pd8", "/pd16", "/td8", "/td16"};
constexpr std::array<std::string_view, 4> IntPostfixes{"/ui8", "/ui16", "/i8", "/i16"};
// Indexed by the same enumeration as `IntPostfixes`, so both must keep the same order: 2 is "/i8"
// for a single value and "/arri8" for an array.
constexpr std::array<std::string_view, 4> IntArrayPostfixes{"/arrui8", "/arrui16", "/arri8", "/arri16"};
constexpr std::array<std::string_view, 4> LongPostfixes{"/ui32", "/ui64", "/i32", "/i64"};
constexpr std::array<std::string_view, 4> LongArrayPostfixes{"/arrui32", "/arrui64", "/arri32", "/arri64"};
constexpr std::array<std::string_view, 4> StringArrayPostfixes{"/arrpd8", "/arrpd16", "/arrtd8", "/arrtd16"};
constexpr std::array<std::string_view, 2> DatePostfixes{"/d", "/datetime"};

// Names for messages, not for the wire; they differ from the postfixes, as "LongString" does from
// "/longs".
constexpr std::array<std::string_view, 6> StringNames{"String", "LongString", "Pd8", "Pd16", "Td8", "Td16"};
constexpr std::array<std::string_view, 4> IntNames{"ui8", "ui16", "i8", "i16"};
constexpr std::array<std::string_view, 4> LongNames{"ui32", "ui64", "i32", "i64"};
constexpr std::array<std::string_view, 4> StringArrayNames{"arrpd8", "arrpd16", "arrtd8", "arrtd16"};
constexpr std::array<std::string_view, 2> DateNames{"Date", "DateTime"};
constexpr std::array<std::string_view, 3> SexNames{"Unknown", "Female", "Male"};

// Takes a 64-bit value so that the 32-bit and the 64-bit checks can share it. The text puts `what`
// second although it is the last argument: 256 for "slot" of event "login" gives "Value 256 not
// unsigned int 8. Event:login parameter:slot".
[[noreturn]] void ThrowOutOfRange(std::string_view what, std::int64_t value, std::string_view eventType,
                                  std::string_view parameterName) {
    throw AnalyticsEventValidationException(
        fmt::format("Value {0} not {3}. Event:{1} parameter:{2}", value, eventType, parameterName, what));
}

// The size is counted in bytes, and the message carries the whole rejected value. `limit` is
// display text only; the comparison has been made by the caller.
[[noreturn]] void ThrowTooLong(std::string_view limit, std::string_view eventType, std::string_view eventParameter,
                               std::string_view value) {
    throw AnalyticsEventValidationException(
        fmt::format("Value too long {0} bytes. Limit {4}. EventType:{1} EventParameter:{2} Value:{3}", value.size(),
                    eventType, eventParameter, value, limit));
}

}  // namespace

std::string EnumName(StringPostfixTypeLimit value) { return NameOf(StringNames, value); }
std::string EnumName(IntPostfixTypeLimit value) { return NameOf(IntNames, value); }
std::string EnumName(LongPostfixTypeLimit value) { return NameOf(LongNames, value); }
std::string EnumName(StringArrayPostfixTypeLimit value) { return NameOf(StringArrayNames, value); }
std::string EnumName(DateTimePostfixTypeLimit value) { return NameOf(DateNames, value); }
std::string EnumName(SexTypeLimit value) { return NameOf(SexNames, value); }

bool AnalyticsValidationRules::IsSpecialParameterName(std::string_view key) noexcept {
    for (std::string_view special : SpecialParameterNames) {
        if (EqualsLowerCased(key, special)) return true;
    }
    return false;
}

// The postfix getters return views of string literals, which live as long as the program, so a
// caller may keep them.
std::string_view AnalyticsValidationRules::GetStringPostfixByEnum(StringPostfixTypeLimit value) {
    return Lookup(StringPostfixes, value);
}
std::string_view AnalyticsValidationRules::GetIntPostfixByEnum(IntPostfixTypeLimit value) {
    return Lookup(IntPostfixes, value);
}
std::string_view AnalyticsValidationRules::GetLongPostfixByEnum(LongPostfixTypeLimit value) {
    return Lookup(LongPostfixes, value);
}
std::string_view AnalyticsValidationRules::GetArrayIntPostfixByEnum(IntPostfixTypeLimit value) {
    return Lookup(IntArrayPostfixes, value);
}
std::string_view AnalyticsValidationRules::GetArrayLongPostfixByEnum(LongPostfixTypeLimit value) {
    return Lookup(LongArrayPostfixes, value);
}
std::string_view AnalyticsValidationRules::GetArrayStringPostfixByEnum(StringArrayPostfixTypeLimit value) {
    return Lookup(StringArrayPostfixes, value);
}
std::string_view AnalyticsValidationRules::GetDatetimePostfixByEnum(DateTimePostfixTypeLimit value) {
    return Lookup(DatePostfixes, value);
}

void AnalyticsValidationRules::ValidateProjectName(std::string_view name) {
    // A byte of a multi-byte UTF-8 character falls outside the three ranges whether char is signed
    // or not, so accented letters are refused. An empty name has no character to refuse and
    // passes.
    for (const char c : name) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit) throw AnalyticsProjectNameValidationException();
    }
}

void AnalyticsValidationRules::ValidateEventParameterByReservedKeys(std::string_view eventType,
                                                                    std::string_view eventParameter) {
    for (const ReservedParameterName& reserved : ReservedParameterNames) {
        if (EqualsLowerCased(eventParameter, reserved.Key)) {
            // No blank stands between the event type and the reserved text because that text
            // brings its own "! ". The key appears as the caller spelled it: "Hour" matches "hour"
            // but is reported as "Hour".
            throw AnalyticsWrongUseReservedParameterNameException(fmt::format(
                "Attempt to use a reserved event parameter {0} for event {1}{2}", eventParameter, eventType,
                reserved.Text));
        }
    }
}

void AnalyticsValidationRules::ValidateSpecialEventParameterKey(std::string_view eventType,
                                                                std::string_view eventParameter) {
    // The two key lists have no entry in common, so the order of the checks does not change which
    // error a key raises.
    ValidateEventParameterByReservedKeys(eventType, eventParameter);
    if (IsSpecialParameterName(eventParameter)) {
        throw AnalyticsWrongUseSpecialParameterNameException(
            fmt::format("Attempt to use a special event parameter {0} for event {1}! This parameter must be added "
                        "by special for this parameter function ",
                        eventParameter, eventType));
    }
}

void AnalyticsValidationRules::ValidateUI8TypeLimits(std::string_view eventType, std::string_view parameterName,
                                                     std::int32_t value) {
    // The value arrives as a signed 32-bit integer, wider than the type being checked, so negative
    // and too large numbers can still be seen here. Both bounds are accepted: 0 and 255 pass, -1
    // and 256 raise.
    if (value < 0 || value > 255) ThrowOutOfRange("unsigned int 8", value, eventType, parameterName);
}

void AnalyticsValidationRules::ValidateUI16TypeLimits(std::string_view eventType, std::string_view parameterName,
                                                      std::int32_t value) {
    if (value < 0 || value > 65535) ThrowOutOfRange("unsigned int 16", value, eventType, parameterName);
}

void AnalyticsValidationRules::ValidateI8TypeLimits(std::string_view eventType, std::string_view parameterName,
                                                    std::int32_t value) {
    if (value < -128 || value > 127) ThrowOutOfRange("int 8", value, eventType, parameterName);
}

void AnalyticsValidationRules::ValidateI16TypeLimits(std::string_view eventType, std::string_view parameterName,
                                                     std::int32_t value) {
    if (value < -32768 || value > 32767) ThrowOutOfRange("int 16", value, eventType, parameterName);
}

void AnalyticsValidationRules::ValidateUI32TypeLimits(std::string_view eventType, std::string_view parameterName,
                                                      std::int64_t value) {
    // Needs the 64-bit parameter, since the upper bound 4294967295 does not fit a signed 32-bit
    // integer.
    if (value < 0 || value > 4294967295LL) ThrowOutOfRange("unsigned int 32", value, eventType, parameterName);
}

void AnalyticsValidationRules::ValidateI32TypeLimits(std::string_view eventType, std::string_view parameterName,
                                                     std::int64_t value) {
    if (value < -2147483648LL || value > 2147483647LL) ThrowOutOfRange("int 32", value, eventType, parameterName);
}

void AnalyticsValidationRules::ValidateStringTypeLimitations(std::string_view eventType,
                                                             std::string_view eventParameter, std::string_view value) {
    // Length is counted in bytes, not characters, so "é" counts as two in UTF-8. A value exactly
    // at the limit passes. The text "500 bytes" is separate from the constant, so a change to one
    // has to be made to the other; the same holds for "10kb" below. String arrays use this check
    // for their elements too.
    if (value.size() > AnalyticsConstants::MaxStringLength) ThrowTooLong("500 bytes", eventType, eventParameter, value);
}

void AnalyticsValidationRules::ValidateLongStringTypeLimitations(std::string_view eventType,
                                                                 std::string_view eventParameter,
                                                                 std::string_view value) {
    if (value.size() > AnalyticsConstants::MaxLongStringLength) ThrowTooLong("10kb", eventType, eventParameter, value);
}

void AnalyticsValidationRules::ValidateSex(SexTypeLimit sex) {
    // The enumeration has a fixed underlying type, so a cast can bring in any 32-bit number, and 3
    // is refused here with "Sex has invalid value 3". The bounds repeat the first and last member
    // and must move if members are added.
    const auto number = static_cast<std::int32_t>(sex);
    if (number < 0 || number > 2) throw AnalyticsEventValidationException(fmt::format("Sex has invalid value {0}", number));
}

void AnalyticsValidationRules::ThrowStringArrayTooLong(std::string_view eventType, std::string_view eventParameter,
                                                       std::size_t count, StringArrayPostfixTypeLimit postfix) {
    // Called from the `ValidateStringArray` template once the count is over the maximum, before
    // any element is looked at. `EnumName` gives a number for an unknown postfix, so a bad value
    // there cannot replace this error with another.
    throw AnalyticsEventValidationException(
        fmt::format("String array elements count is {0}, but maximum {1}. EventType:{2} EventParameter:{3} postfix:{4}",
                    count, AnalyticsConstants::MaxStringArrayElements, eventType, eventParameter, EnumName(postfix)));
}

}  // namespace analytics
