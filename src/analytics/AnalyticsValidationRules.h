#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "analytics/AnalyticsConstants.h"
#include "analytics/AnalyticsEventParameter.h"
#include "util/Event.h"

namespace analytics {

class ValidatedAnalyticsEvent;

/// The postfixes of a string value.
enum class StringPostfixTypeLimit : std::int32_t { String = 0, LongString = 1, Pd8 = 2, Pd16 = 3, Td8 = 4, Td16 = 5 };

/// The postfixes of a 32-bit integer value, each with its range.
enum class IntPostfixTypeLimit : std::int32_t { ui8 = 0, ui16 = 1, i8 = 2, i16 = 3 };

/// The postfixes of a 64-bit integer value; `ui32` and `i32` with their range.
enum class LongPostfixTypeLimit : std::int32_t { ui32 = 0, ui64 = 1, i32 = 2, i64 = 3 };

/// The postfixes of a string array.
enum class StringArrayPostfixTypeLimit : std::int32_t { arrpd8 = 0, arrpd16 = 1, arrtd8 = 2, arrtd16 = 3 };

/// The postfixes of a date.
enum class DateTimePostfixTypeLimit : std::int32_t { Date = 0, DateTime = 1 };

/// The values of "sex"; the number is the value sent.
enum class SexTypeLimit : std::int32_t { Unknown = 0, Female = 1, Male = 2 };

/// The member's name ("ui16"); the decimal number for a value outside the enumeration.
std::string EnumName(StringPostfixTypeLimit value);
std::string EnumName(IntPostfixTypeLimit value);
std::string EnumName(LongPostfixTypeLimit value);
std::string EnumName(StringArrayPostfixTypeLimit value);
std::string EnumName(DateTimePostfixTypeLimit value);
std::string EnumName(SexTypeLimit value);

/// The rules every typed operation of `ValidatedAnalyticsEvent` applies before it adds a
/// parameter: the postfix of each enumeration member, the keys a typed add may not use, the
/// range and length checks, and a hook for rules of the application's own. Main thread only.
struct AnalyticsValidationRules {
    /// A reserved key and the text its error ends with.
    struct ReservedParameterName {
        std::string_view Key;
        std::string_view Text;
    };

    /// The keys the server computes itself; no typed add operation accepts them (compared
    /// case-insensitively).
    static constexpr std::array<ReservedParameterName, 6> ReservedParameterNames{{
        {"geo_city", "! This field authocalculated from ip"},
        {"geo_country", "! This field authocalculated from ip"},
        {"regage", "! This field authocalculated from regdate parameter"},
        {"true_regage", "! This field authocalculated from regdate parameter"},
        {"true_regdate", "! This field authocalculated from regdate parameter"},
        {"hour", "! This field authocalculated from date parameter"},
    }};

    /// The keys only the dedicated setters of `ValidatedAnalyticsEvent` may write (compared
    /// case-insensitively).
    static constexpr std::array<std::string_view, 19> SpecialParameterNames{
        "sex",      "env",   "date",   "ip",     "uid",    "email",         "age",
        "level",    "partner", "count", "value", "solvency", "amount",       "site",
        "pay",      "visits", "subenv", "currency_soft", "currency_hard"};

    /// Whether the lower-cased `key` is one of `SpecialParameterNames`.
    static bool IsSpecialParameterName(std::string_view key) noexcept;

    // Postfix lookups; a value outside its enumeration raises `std::out_of_range` whose text is
    // the value's number.
    static std::string_view GetStringPostfixByEnum(StringPostfixTypeLimit value);
    static std::string_view GetIntPostfixByEnum(IntPostfixTypeLimit value);
    static std::string_view GetLongPostfixByEnum(LongPostfixTypeLimit value);
    static std::string_view GetArrayIntPostfixByEnum(IntPostfixTypeLimit value);
    static std::string_view GetArrayLongPostfixByEnum(LongPostfixTypeLimit value);
    static std::string_view GetArrayStringPostfixByEnum(StringArrayPostfixTypeLimit value);
    static std::string_view GetDatetimePostfixByEnum(DateTimePostfixTypeLimit value);

    /// A rule of the application's own: (the event, the key, the value, the postfix). It
    /// rejects a parameter by raising an exception.
    using ValidationEvent =
        util::Event<const ValidatedAnalyticsEvent&, std::string_view, const AnalyticsValue&, std::string_view>;

    /// The application's own rules, run by every validated add after its own checks and before
    /// the duplicate test. Any number can be subscribed and unsubscribed.
    static inline ValidationEvent OnValidate{};

    /// Runs the `OnValidate` callbacks in order; nothing when none is subscribed.
    static void ValidateWithCustomRules(const ValidatedAnalyticsEvent& evt, std::string_view eventParameter,
                                        const AnalyticsValue& value, std::string_view postfix) {
        if (OnValidate.Count() == 0) return;
        OnValidate.Invoke(evt, eventParameter, value, postfix);
    }

    /// Every character an ASCII letter or digit, else `AnalyticsProjectNameValidationException`.
    static void ValidateProjectName(std::string_view name);
    /// A reserved key (case-insensitive) raises `AnalyticsWrongUseReservedParameterNameException`.
    static void ValidateEventParameterByReservedKeys(std::string_view eventType, std::string_view eventParameter);
    /// The reserved-key check, then a special key (case-insensitive) raises
    /// `AnalyticsWrongUseSpecialParameterNameException`.
    static void ValidateSpecialEventParameterKey(std::string_view eventType, std::string_view eventParameter);

    // Range checks; each raises `AnalyticsEventValidationException` with the value, the event
    // type and the key in its message.
    static void ValidateUI8TypeLimits(std::string_view eventType, std::string_view parameterName, std::int32_t value);
    static void ValidateUI16TypeLimits(std::string_view eventType, std::string_view parameterName, std::int32_t value);
    static void ValidateI8TypeLimits(std::string_view eventType, std::string_view parameterName, std::int32_t value);
    static void ValidateI16TypeLimits(std::string_view eventType, std::string_view parameterName, std::int32_t value);
    static void ValidateUI32TypeLimits(std::string_view eventType, std::string_view parameterName, std::int64_t value);
    static void ValidateI32TypeLimits(std::string_view eventType, std::string_view parameterName, std::int64_t value);

    /// At most `MaxStringLength` UTF-8 bytes, else `AnalyticsEventValidationException`.
    static void ValidateStringTypeLimitations(std::string_view eventType, std::string_view eventParameter,
                                              std::string_view value);
    /// At most `MaxLongStringLength` UTF-8 bytes, else `AnalyticsEventValidationException`.
    static void ValidateLongStringTypeLimitations(std::string_view eventType, std::string_view eventParameter,
                                                  std::string_view value);
    /// At most `MaxStringArrayElements` elements (checked first), each passing
    /// `ValidateStringTypeLimitations`; `postfix` only feeds the message.
    template <class Strings>
    static void ValidateStringArray(std::string_view eventType, std::string_view eventParameter,
                                    const Strings& values, StringArrayPostfixTypeLimit postfix) {
        if (values.size() > AnalyticsConstants::MaxStringArrayElements) {
            ThrowStringArrayTooLong(eventType, eventParameter, values.size(), postfix);
        }
        for (const auto& value : values) ValidateStringTypeLimitations(eventType, eventParameter, value);
    }
    /// A member of `SexTypeLimit`, else `AnalyticsEventValidationException`.
    static void ValidateSex(SexTypeLimit sex);

private:
    [[noreturn]] static void ThrowStringArrayTooLong(std::string_view eventType, std::string_view eventParameter,
                                                     std::size_t count, StringArrayPostfixTypeLimit postfix);
};

}  // namespace analytics
