#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "analytics/AnalyticsEventParameters.h"

namespace analytics {

/// A statistics event as the dispatch sees it: a type name plus ordered, named parameters.
class IAnalyticsEvent {
public:
    virtual ~IAnalyticsEvent() = default;

    /// The runtime class name, one blank, then "key:value:postfix;" for every parameter in order.
    virtual std::string ToString() const = 0;
    /// The parameters, keyed by key, in insertion order ("type" and "v" first).
    virtual const AnalyticsEventParameters& EventParameters() const = 0;
    /// Adds the parameters every event of a project carries: "project", "version", "env".
    virtual void SetRequiredParamerters(std::string_view project, std::string_view environment,
                                        std::string_view buildVersion) = 0;
};

/// Events are shared between the code that builds them, the dispatch and the results of a batch.
using AnalyticsEventPtr = std::shared_ptr<IAnalyticsEvent>;

}  // namespace analytics
