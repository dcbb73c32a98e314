#pragma once

#include <vector>

#include "analytics/BatchSendResult.h"
#include "analytics/IAnalyticsEvent.h"
#include "tasks/IKiwoTask.h"

namespace analytics {

/// Delivers many events at once.
class IAnalyticsBatchBackend {
public:
    virtual ~IAnalyticsBatchBackend() = default;

    /// Delivers `events` in order. A failed delivery resolves (it does not reject) with the events
    /// that were not confirmed and the failure, so that the caller may keep them for another try.
    virtual tasks::IKiwoTask<BatchSendResult> RegisterEvents(std::vector<AnalyticsEventPtr> events) = 0;
};

}  // namespace analytics
