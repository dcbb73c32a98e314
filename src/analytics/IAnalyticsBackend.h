#pragma once

#include "analytics/IAnalyticsEvent.h"
#include "tasks/IKiwoTask.h"

namespace analytics {

/// Delivers single events.
class IAnalyticsBackend {
public:
    virtual ~IAnalyticsBackend() = default;

    /// Delivers `iEvent`; the task resolves once it has been delivered and rejects with the
    /// reason when it was not.
    virtual tasks::IKiwoTask<> RegisterEvent(AnalyticsEventPtr iEvent) = 0;
};

}  // namespace analytics
