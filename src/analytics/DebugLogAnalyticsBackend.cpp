/*
 * Prints an event's text to the engine console and reports success at once; a null event throws
 * from the call, not through the task.
 */
#include "analytics/DebugLogAnalyticsBackend.h"

#include "engine/core/ConsoleLog.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace analytics {

tasks::IKiwoTask<> DebugLogAnalyticsBackend::RegisterEvent(AnalyticsEventPtr iEvent) {
    if (!iEvent) throw util::ArgumentNullException("iEvent");
    engine::ConsoleLog::Info(iEvent->ToString());
    return tasks::KiwoTasksUtilities::CompletedTask();
}

}  // namespace analytics
