#pragma once

#include <functional>
#include <vector>

#include "analytics/IAnalyticsEvent.h"
#include "tasks/IKiwoTask.h"

namespace analytics {

/// A callback that adds the parameters its owner wants on every event sent.
using CommonEventParametersCallback = std::function<void(IAnalyticsEvent&)>;

/// Completes events with the parameters every event of the project carries and sends them.
class IAnalyticsManager {
public:
    virtual ~IAnalyticsManager() = default;

    /// The callbacks run on every event sent, in list order, after the required parameters are
    /// added; owners add theirs right after construction.
    virtual std::vector<CommonEventParametersCallback>& CommonEventParameters() = 0;

    /// Completes `analyticsEvent` and sends it; the task resolves once it has been delivered.
    virtual tasks::IKiwoTask<> SendEvent(AnalyticsEventPtr analyticsEvent) = 0;
};

}  // namespace analytics
