#pragma once

#include "analytics/IAnalyticsBackend.h"

namespace analytics {

/// Writes events to the engine console instead of sending them.
class DebugLogAnalyticsBackend : public IAnalyticsBackend {
public:
    /// Writes the event's text form as an information line and returns a completed task. An
    /// absent event raises `util::ArgumentNullException` ("iEvent").
    tasks::IKiwoTask<> RegisterEvent(AnalyticsEventPtr iEvent) override;
};

}  // namespace analytics
