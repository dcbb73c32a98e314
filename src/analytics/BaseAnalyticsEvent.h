#pragma once

#include <string>
#include <string_view>

#include "analytics/AnalyticsEventParameters.h"
#include "analytics/IAnalyticsEvent.h"

namespace analytics {

/// The common part of every event: its type and its parameters, which start with "type" and
/// "v" and enter only through `AddRAWEventParameter`.
class BaseAnalyticsEvent : public IAnalyticsEvent {
public:
    /// The runtime class name, one blank, then "key:value:postfix;" for every parameter in order.
    std::string ToString() const override;
    /// The parameters in insertion order.
    const AnalyticsEventParameters& EventParameters() const override { return _eventParameters; }

    /// The event's type, as given to the constructor.
    const std::string& EventType() const noexcept { return _eventType; }

    /// The name of the event's class, as `ToString` starts ("ValidatedAnalyticsEvent").
    virtual std::string_view ClassName() const noexcept = 0;

protected:
    /// Room reserved for parameters: an event seldom has more.
    static constexpr std::size_t ExpectedParameterCount = 12;

    /// Adds "type" = `type` and "v" = "2", both with postfix "". Throws `util::ArgumentException`
    /// ("type can not be null or emprty!", parameter "type") when `type` is empty.
    explicit BaseAnalyticsEvent(std::string_view type);

    /// Adds (key, value, postfix); a key already present is replaced in its position with
    /// `canOverride`, else `AnalyticsEventParameterAlreadyExistsException` is raised and nothing
    /// changes. Throws `util::ArgumentException` ("key can not be null or emprty!") on an empty
    /// key.
    void AddRAWEventParameter(std::string_view key, AnalyticsValue value, std::string_view postfix,
                              bool canOverride);

private:
    std::string _eventType;
    AnalyticsEventParameters _eventParameters;
};

}  // namespace analytics
