#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/AnalyticsConstants.h"
#include "analytics/AnalyticsValidationRules.h"
#include "analytics/BaseAnalyticsEvent.h"
#include "analytics/DateTimeExtensions.h"

namespace analytics {

/// The normal statistics event. The special keys ("uid", "env", "level", ...) are written only
/// by their setters; every other key goes through a typed add operation that checks the key
/// (`AnalyticsValidationRules::ValidateSpecialEventParameterKey`) and the value first, then runs
/// the `AnalyticsValidationRules::OnValidate` rules, then adds. A failing step raises and leaves
/// the event unchanged. The setters and typed adds are virtual so that a derived event can
/// reshape them; callers go through them.
class ValidatedAnalyticsEvent : public BaseAnalyticsEvent {
public:
    /// A point on the UTC time line.
    using Instant = DateTimeExtensions::Instant;

    /// An event of `type` (see `BaseAnalyticsEvent`).
    explicit ValidatedAnalyticsEvent(std::string_view type) : BaseAnalyticsEvent(type) {}

    std::string_view ClassName() const noexcept override { return "ValidatedAnalyticsEvent"; }

    /// "project" (letters and digits only, postfix ""), "version" (at most 500 bytes, "/pd16"),
    /// then "env" (at most 500 bytes, "/pd32", replacing an earlier one). Only "env" may be set
    /// twice.
    void SetRequiredParamerters(std::string_view project, std::string_view environment,
                                std::string_view buildVersion) override;

    // Setters of the special keys: each checks its value, then adds its key with postfix ""
    // (unless said otherwise) and without override.

    /// "uid", at most 500 bytes.
    virtual void SetUid(std::string_view uid);
    /// "email", at most 500 bytes.
    virtual void SetEmail(std::string_view email);
    /// "age", 0 to 255.
    virtual void SetAge(std::int32_t age);
    /// "subenv", at most 500 bytes.
    virtual void SetSubEnvironment(std::string_view subenvironment);
    /// "sex", its number; a value outside `SexTypeLimit` is refused.
    virtual void SetSex(SexTypeLimit sex);
    /// "solvency", -128 to 127.
    virtual void SetSolvency(std::int32_t value);
    /// "level", 0 to 4294967295.
    virtual void SetLevel(std::int64_t level);
    /// "partner", at most 500 bytes.
    virtual void SetPartner(std::string_view partner);
    /// "regdate", the Unix seconds as decimal text.
    virtual void SetRegDate(Instant regdate);
    /// "date", the Unix seconds as decimal text; replaces an earlier one with `canOverride`.
    virtual void SetEventDate(Instant eventdate, bool canOverride = false);
    /// "ip", the address's text form as given.
    virtual void SetIp(std::string_view ip);
    /// "currency_soft" with "/i64".
    virtual void SetSoftCurrency(std::int64_t amount);
    /// "currency_hard" with "/i64".
    virtual void SetHardCurrency(std::int64_t amount);

    // Typed adds of the caller's keys: the key rules, the value checks, the postfix lookup,
    // then the common path.

    /// The Unix seconds of `date` as decimal text, with "/d" or "/datetime".
    virtual void AddDateParameter(std::string_view key, Instant date, DateTimePostfixTypeLimit postfix,
                                  bool canOverride = false);
    /// The address's text form as given, with "/ip".
    virtual void AddIpParameter(std::string_view key, std::string_view ip, bool canOverride = false);
    /// At most 10000 bytes for `LongString`, else at most 500.
    virtual void AddStringParameter(std::string_view key, std::string_view value, StringPostfixTypeLimit postfix,
                                    bool canOverride = false);
    /// Within the range of the postfix.
    virtual void AddIntParameter(std::string_view key, std::int32_t value, IntPostfixTypeLimit postfix,
                                 bool canOverride = false);
    /// Within the range of `ui32` and `i32`; any value for `ui64` and `i64`.
    virtual void AddLongParameter(std::string_view key, std::int64_t value, LongPostfixTypeLimit postfix,
                                  bool canOverride = false);
    /// `value` in fixed-point text with `precision.value` digits after the point, rounded half
    /// away from zero from its shortest decimal form (12.345 gives "12.35"), with "/m1" to
    /// "/m6". A value that is not finite is refused.
    virtual void AddMoneyParameter(std::string_view key, double value, const MoneyPrecisions& precision,
                                   bool canOverride = false);
    /// "1" or "0" with "/b".
    virtual void AddBoolParameter(std::string_view key, bool value, bool canOverride = false);
    /// Every element within the range of the postfix; the array form of the postfix.
    virtual void AddIntArray(std::string_view key, std::vector<std::int32_t> value,
                             IntPostfixTypeLimit elementPostfixType, bool canOverride = false);
    /// Every element within the range of `ui32` and `i32`; the array form of the postfix.
    virtual void AddLongArray(std::string_view key, std::vector<std::int64_t> value,
                              LongPostfixTypeLimit elementPostfixType, bool canOverride = false);
    /// At most 10 elements, each at most 500 bytes.
    virtual void AddStringArray(std::string_view key, std::vector<std::string> value,
                                StringArrayPostfixTypeLimit postfix, bool canOverride = false);

    /// "env" with "/pd32", at most 500 bytes; replaces an earlier one.
    void SetKiwoEnvironment(std::string_view environment);
    /// "site", at most 500 bytes.
    void SetSite(std::string_view site);
    /// "visits", not negative.
    void SetVisits(std::int32_t visits);
    /// The whole seconds of `time` (a negative duration as 0) through `AddLongParameter` with
    /// `ui64`.
    void AddTimeSpan(std::string_view name, std::chrono::duration<double> time, bool canOverride = false);

private:
    void SetProject(std::string_view project);
    void SetBuildVersion(std::string_view buildVersion);
    void SetEnvironment(std::string_view environment);
    /// Runs the `OnValidate` rules, then adds.
    void AddEventParameterCommon(std::string_view key, AnalyticsValue value, std::string_view postfix,
                                 bool canOverride);
};

}  // namespace analytics
