#pragma once

#include <string_view>

#include "analytics/BaseAnalyticsEvent.h"

namespace analytics {

/// An event that takes its parameters exactly as given: no key, value or postfix checks, only
/// the empty-key and duplicate rules.
class RawAnalitycsEvent : public BaseAnalyticsEvent {
public:
    /// An event of `type` (see `BaseAnalyticsEvent`).
    explicit RawAnalitycsEvent(std::string_view type) : BaseAnalyticsEvent(type) {}

    std::string_view ClassName() const noexcept override { return "RawAnalitycsEvent"; }

    /// Adds "project" (postfix ""), "version" ("/pd16") and "env" ("/pd32") in this order,
    /// without checks and without override.
    void SetRequiredParamerters(std::string_view project, std::string_view environment,
                                std::string_view buildVersion) override;

    /// Adds (key, value, postfix) as given (see `AddRAWEventParameter`).
    void AddEventParameter(std::string_view key, AnalyticsValue value, std::string_view postfix,
                           bool canOverride = false) {
        AddRAWEventParameter(key, std::move(value), postfix, canOverride);
    }
};

}  // namespace analytics
