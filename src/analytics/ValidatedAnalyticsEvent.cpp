/*
 * Checks event parameters and turns them into their stored form before the base class keeps them.
 * An add under a caller's key checks that key first; the setters of fixed keys go straight to the
 * value. Then comes the conversion, such as dates and money to text, and the choice of postfix.
 * These paths end in AddEventParameterCommon, which runs the custom rules and hands the parameter
 * to the raw add. Because the raw add is the last step, a check that throws leaves that parameter
 * out of the event.
 */
#include "analytics/ValidatedAnalyticsEvent.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "analytics/AnalyticsExceptions.h"

namespace analytics {
namespace {

using Rules = AnalyticsValidationRules;
using Constants = AnalyticsConstants;

// Gives dates as decimal text rather than as a number. The registration date, the event date and
// AddDateParameter share it, so they agree on whole Unix seconds.
std::string UnixSecondsText(DateTimeExtensions::Instant instant) {
    return std::to_string(DateTimeExtensions::ToUnixTimestamp(instant));
}

/// `value` in fixed-point notation with exactly `digits` digits after the point: its shortest
/// round-trip decimal text rounded half away from zero. A zero result has no sign.
std::string MoneyText(double value, int digits) {
    // The shortest fixed-point text of a double has at most 309 digits before the point and
    // about 330 after it.
    std::array<char, 768> buffer;
    // Works on the magnitude; the sign is put back at the end. With no precision argument,
    // to_chars writes the shortest text that reads back as the same double, so 1.005 stays "1.005"
    // and gives 1.01 at two digits, although the binary value lies slightly below it. No
    // terminator is written, hence the length taken from end.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                            std::chars_format::fixed);
    const std::string_view shortest(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    const std::size_t point = shortest.find('.');
    const std::string_view whole = shortest.substr(0, point);
    // A whole amount such as 5.0 is written as "5" without a point. The test is needed because
    // npos + 1 wraps to 0 and would take the whole part again as the fraction.
    const std::string_view fraction = point == std::string_view::npos ? std::string_view{} : shortest.substr(point + 1);
    const auto kept = static_cast<std::size_t>(digits);

    // The digits kept, without the point, then rounded on the first digit dropped.
    std::string text;
    // The three extra characters are the point, a possible carry digit and a possible minus sign.
    text.reserve(whole.size() + kept + 3);
    text += whole;
    text += fraction.substr(0, kept);
    // Pads a short fraction so that exactly the kept digits follow the whole part: 12.5 at three
    // digits becomes "12500". The min keeps the unsigned subtraction from wrapping when the
    // fraction is longer than needed.
    text.append(kept - std::min(kept, fraction.size()), '0');
    // The first dropped digit alone decides, as 5 or more in that place is at least half. The
    // carry then runs leftwards through the nines: 9.996 at two digits starts as "999", turns into
    // "000" and gets a leading 1, which ends as "10.00".
    if (fraction.size() > kept && fraction[kept] >= '5') {
        std::size_t i = text.size();
        while (i > 0) {
            --i;
            if (text[i] != '9') {
                ++text[i];
                break;
            }
            text[i] = '0';
            if (i == 0) text.insert(text.begin(), '1');
        }
    }
    // Counted from the end, so the place is right even when a carry has made the whole part
    // longer.
    text.insert(text.size() - kept, 1, '.');
    // Tested after rounding, since a small negative amount can round away: -0.004 at two digits
    // gives "0.00", not "-0.00". The same test drops the sign of a negative zero.
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    if (std::signbit(value) && !zero) text.insert(text.begin(), '-');
    return text;
}

}  // namespace

// These are three separate adds, so when a later one throws, the parameters added before it stay
// in the event.
void ValidatedAnalyticsEvent::SetRequiredParamerters(std::string_view project, std::string_view environment,
                                                     std::string_view buildVersion) {
    SetProject(project);
    SetBuildVersion(buildVersion);
    SetEnvironment(environment);
}

void ValidatedAnalyticsEvent::SetProject(std::string_view project) {
    // The project has a name rule of its own in place of the general string check used for the
    // other texts.
    Rules::ValidateProjectName(project);
    AddEventParameterCommon(Constants::ProjectKey, std::string(project), "", false);
}

void ValidatedAnalyticsEvent::SetBuildVersion(std::string_view buildVersion) {
    Rules::ValidateStringTypeLimitations(EventType(), Constants::BuildVersionKey, buildVersion);
    AddEventParameterCommon(Constants::BuildVersionKey, std::string(buildVersion),
                            Constants::DictionaryProject16Postfix, false);
}

void ValidatedAnalyticsEvent::SetEnvironment(std::string_view environment) {
    Rules::ValidateStringTypeLimitations(EventType(), Constants::EnvironmentKey, environment);
    // Override is on here, so a later call replaces the environment that SetRequiredParamerters
    // stored.
    AddEventParameterCommon(Constants::EnvironmentKey, std::string(environment),
                            Constants::SPECIALDictionaryProject32Postfix, true);
}

// Public way to the private setter, for changing the environment after the required parameters are
// set.
void ValidatedAnalyticsEvent::SetKiwoEnvironment(std::string_view environment) { SetEnvironment(environment); }

void ValidatedAnalyticsEvent::SetSite(std::string_view site) {
    Rules::ValidateStringTypeLimitations(EventType(), Constants::SiteKey, site);
    AddEventParameterCommon(Constants::SiteKey, std::string(site), "", false);
}

void ValidatedAnalyticsEvent::SetVisits(std::int32_t visits) {
    // An int32 cannot reach the upper limit of ui32, so in effect this refuses negative counts.
    Rules::ValidateUI32TypeLimits(EventType(), Constants::VisitsKey, visits);
    AddEventParameterCommon(Constants::VisitsKey, visits, "", false);
}

void ValidatedAnalyticsEvent::SetUid(std::string_view uid) {
    Rules::ValidateStringTypeLimitations(EventType(), Constants::UidKey, uid);
    AddEventParameterCommon(Constants::UidKey, std::string(uid), "", false);
}

void ValidatedAnalyticsEvent::SetEmail(std::string_view email) {
    Rules::ValidateStringTypeLimitations(EventType(), Constants::EmailKey, email);
    AddEventParameterCommon(Constants::EmailKey, std::string(email), "", false);
}

void ValidatedAnalyticsEvent::SetAge(std::int32_t age) {
    // The value travels on as an int32; this check is what holds it to 0 to 255.
    Rules::ValidateUI8TypeLimits(EventType(), Constants::AgeKey, age);
    AddEventParameterCommon(Constants::AgeKey, age, "", false);
}

void ValidatedAnalyticsEvent::SetSubEnvironment(std::string_view subenvironment) {
    Rules::ValidateStringTypeLimitations(EventType(), Constants::SubenvironmentKey, subenvironment);
    AddEventParameterCommon(Constants::SubenvironmentKey, std::string(subenvironment), "", false);
}

void ValidatedAnalyticsEvent::SetSex(SexTypeLimit sex) {
    // Must come before the cast, which would turn any value forced into the enum into a plain
    // number.
    Rules::ValidateSex(sex);
    AddEventParameterCommon(Constants::SexKey, static_cast<std::int32_t>(sex), "", false);
}

void ValidatedAnalyticsEvent::SetSolvency(std::int32_t value) {
    Rules::ValidateI8TypeLimits(EventType(), Constants::SolvencyKey, value);
    AddEventParameterCommon(Constants::SolvencyKey, value, "", false);
}

// Takes an int64 because the allowed range goes up to 4294967295, beyond what an int32 holds.
void ValidatedAnalyticsEvent::SetLevel(std::int64_t level) {
    Rules::ValidateUI32TypeLimits(EventType(), Constants::LevelKey, level);
    AddEventParameterCommon(Constants::LevelKey, level, "", false);
}

void ValidatedAnalyticsEvent::SetPartner(std::string_view partner) {
    Rules::ValidateStringTypeLimitations(EventType(), Constants::PartnerKey, partner);
    AddEventParameterCommon(Constants::PartnerKey, std::string(partner), "", false);
}

void ValidatedAnalyticsEvent::SetRegDate(Instant regdate) {
    AddEventParameterCommon(Constants::RegdateKey, UnixSecondsText(regdate), "", false);
}

// Unlike the other setters of fixed keys, this one leaves it to the caller whether an earlier
// value may be replaced.
void ValidatedAnalyticsEvent::SetEventDate(Instant eventdate, bool canOverride) {
    AddEventParameterCommon(Constants::DateKey, UnixSecondsText(eventdate), "", canOverride);
}

void ValidatedAnalyticsEvent::SetIp(std::string_view ip) {
    AddEventParameterCommon(Constants::IpKey, std::string(ip), "", false);
}

// Every int64 fits the signed 64-bit postfix, so there is no range to check. The same holds for
// SetHardCurrency.
void ValidatedAnalyticsEvent::SetSoftCurrency(std::int64_t amount) {
    AddEventParameterCommon(Constants::SoftCurrencyKey, amount, Constants::SignedInt64Postfix, false);
}

void ValidatedAnalyticsEvent::SetHardCurrency(std::int64_t amount) {
    AddEventParameterCommon(Constants::HardCurrencyKey, amount, Constants::SignedInt64Postfix, false);
}

void ValidatedAnalyticsEvent::AddDateParameter(std::string_view key, Instant date, DateTimePostfixTypeLimit postfix,
                                               bool canOverride) {
    // The key check opens each typed add and keeps callers' keys apart from the special keys that
    // belong to the setters.
    Rules::ValidateSpecialEventParameterKey(EventType(), key);
    const std::string_view postfixText = Rules::GetDatetimePostfixByEnum(postfix);
    AddEventParameterCommon(key, UnixSecondsText(date), postfixText, canOverride);
}

void ValidatedAnalyticsEvent::AddIpParameter(std::string_view key, std::string_view ip, bool canOverride) {
    Rules::ValidateSpecialEventParameterKey(EventType(), key);
    AddEventParameterCommon(key, std::string(ip), Constants::IPPostfix, canOverride);
}

void ValidatedAnalyticsEvent::AddStringParameter(std::string_view key, std::string_view value,
                                                 StringPostfixTypeLimit postfix, bool canOverride) {
    Rules::ValidateSpecialEventParameterKey(EventType(), key);
    // The length limit follows the postfix: a text of 600 bytes passes as LongString and is
    // refused with any other string postfix.
    if (postfix == StringPostfixTypeLimit::LongString) {
        Rules::ValidateLongStringTypeLimitations(EventType(), key, value);
    } else {
        Rules::ValidateStringTypeLimitations(EventType(), key, value);
    }
    const std::string_view postfixText = Rules::GetStringPostfixByEnum(postfix);
    AddEventParameterCommon(key, std::string(value), postfixText, canOverride);
}

namespace {

// Picks the range that belongs to the postfix, for single values and array elements alike: 300 is
// refused as ui8 and accepted as ui16. A new postfix needs a case here as well as an entry in the
// postfix lookups.
void ValidateInt(std::string_view eventType, std::string_view key, std::int32_t value, IntPostfixTypeLimit postfix) {
    switch (postfix) {
        case IntPostfixTypeLimit::ui8: Rules::ValidateUI8TypeLimits(eventType, key, value); break;
        case IntPostfixTypeLimit::ui16: Rules::ValidateUI16TypeLimits(eventType, key, value); break;
        case IntPostfixTypeLimit::i8: Rules::ValidateI8TypeLimits(eventType, key, value); break;
        case IntPostfixTypeLimit::i16: Rules::ValidateI16TypeLimits(eventType, key, value); break;
    }
}

void ValidateLong(std::string_view eventType, std::string_view key, std::int64_t value, LongPostfixTypeLimit postfix) {
    switch (postfix) {
        case LongPostfixTypeLimit::ui32: Rules::ValidateUI32TypeLimits(eventType, key, value); break;
        case LongPostfixTypeLimit::i32: Rules::ValidateI32TypeLimits(eventType, key, value); break;
        // No value is refused for the 64-bit postfixes. A caller that needs a non-negative ui64
        // must see to it beforehand, as AddTimeSpan does.
        case LongPostfixTypeLimit::ui64:
        case LongPostfixTypeLimit::i64: break;
    }
}

}  // namespace

void ValidatedAnalyticsEvent::AddIntParameter(std::string_view key, std::int32_t value, IntPostfixTypeLimit postfix,
                                              bool canOverride) {
    Rules::ValidateSpecialEventParameterKey(EventType(), key);
    ValidateInt(EventType(), key, value, postfix);
    // Looked up from the same enum value that chose the range, so the stored postfix and the
    // checked range agree.
    const std::string_view postfixText = Rules::GetIntPostfixByEnum(postfix);
    AddEventParameterCommon(key, value, postfixText, canOverride);
}

// AddTimeSpan ends in this virtual method, so an override in a derived event also changes how time
// spans are added.
void ValidatedAnalyticsEvent::AddLongParameter(std::string_view key, std::int64_t value, LongPostfixTypeLimit postfix,
                                               bool canOverride) {
    Rules::ValidateSpecialEventParameterKey(EventType(), key);
    ValidateLong(EventType(), key, value, postfix);
    const std::string_view postfixText = Rules::GetLongPostfixByEnum(postfix);
    AddEventParameterCommon(key, value, postfixText, canOverride);
}

void ValidatedAnalyticsEvent::AddMoneyParameter(std::string_view key, double value, const MoneyPrecisions& precision,
                                                bool canOverride) {
    Rules::ValidateSpecialEventParameterKey(EventType(), key);
    // NaN and infinity must stop here: to_chars would write them as words, and MoneyText rounds
    // and places the point on the assumption that it has digits.
    if (!std::isfinite(value)) {
        throw AnalyticsEventValidationException(
            fmt::format("Value {0} not a money amount. Event:{1} parameter:{2}", value, EventType(), key));
    }
    // The same precision sets the number of decimals and the postfix, so the two cannot disagree.
    // It must not be negative, as MoneyText uses it as an unsigned count.
    AddEventParameterCommon(key, MoneyText(value, precision.value), Constants::MoneyPostfix(precision), canOverride);
}

void ValidatedAnalyticsEvent::AddBoolParameter(std::string_view key, bool value, bool canOverride) {
    Rules::ValidateSpecialEventParameterKey(EventType(), key);
    // Stored as text, not as a bool.
    AddEventParameterCommon(key, std::string(value ? "1" : "0"), Constants::BoolPostfix, canOverride);
}

void ValidatedAnalyticsEvent::AddIntArray(std::string_view key, std::vector<std::int32_t> value,
                                          IntPostfixTypeLimit elementPostfixType, bool canOverride) {
    Rules::ValidateSpecialEventParameterKey(EventType(), key);
    // One element out of range refuses the whole array, since nothing is added until the loop is
    // done: {1, 300} as ui8 adds nothing. An empty array passes the loop untouched.
    for (const std::int32_t element : value) ValidateInt(EventType(), key, element, elementPostfixType);
    const std::string_view postfixText = Rules::GetArrayIntPostfixByEnum(elementPostfixType);
    AddEventParameterCommon(key, std::move(value), postfixText, canOverride);
}

void ValidatedAnalyticsEvent::AddLongArray(std::string_view key, std::vector<std::int64_t> value,
                                           LongPostfixTypeLimit elementPostfixType, bool canOverride) {
    Rules::ValidateSpecialEventParameterKey(EventType(), key);
    for (const std::int64_t element : value) ValidateLong(EventType(), key, element, elementPostfixType);
    const std::string_view postfixText = Rules::GetArrayLongPostfixByEnum(elementPostfixType);
    // The vector is moved from here on, so checks on its elements have to stay above this line.
    AddEventParameterCommon(key, std::move(value), postfixText, canOverride);
}

void ValidatedAnalyticsEvent::AddStringArray(std::string_view key, std::vector<std::string> value,
                                             StringArrayPostfixTypeLimit postfix, bool canOverride) {
    Rules::ValidateSpecialEventParameterKey(EventType(), key);
    // One call covers both the number of elements and the length of each.
    Rules::ValidateStringArray(EventType(), key, value, postfix);
    const std::string_view postfixText = Rules::GetArrayStringPostfixByEnum(postfix);
    AddEventParameterCommon(key, std::move(value), postfixText, canOverride);
}

// Cuts the duration to whole seconds and clamps it to what an int64 can hold: 2.9 s gives 2, 0.4 s
// gives 0 and -1.5 s gives 0. The key is checked later, in AddLongParameter.
void ValidatedAnalyticsEvent::AddTimeSpan(std::string_view name, std::chrono::duration<double> time,
                                          bool canOverride) {
    const double seconds = time.count();
    std::int64_t whole = 0;
    // Casting a double beyond the int64 range is undefined behaviour, so the limit is tested
    // before the cast. It lies a little below 2^63, about 9.223e18, and longer spans are stored as
    // the largest int64.
    if (seconds >= 9.2e18) {
        whole = std::numeric_limits<std::int64_t>::max();
    } else if (seconds > 0) {
        whole = static_cast<std::int64_t>(seconds);
    }
    AddLongParameter(name, whole, LongPostfixTypeLimit::ui64, canOverride);
}

void ValidatedAnalyticsEvent::AddEventParameterCommon(std::string_view key, AnalyticsValue value,
                                                      std::string_view postfix, bool canOverride) {
    // The rules see the event as it was before this add, with the new parameter passed alongside.
    // They must run before the next line, which moves the value away.
    Rules::ValidateWithCustomRules(*this, key, value, postfix);
    AddRAWEventParameter(key, std::move(value), postfix, canOverride);
}

}  // namespace analytics
