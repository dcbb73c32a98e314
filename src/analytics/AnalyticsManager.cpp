/*
 * Sends an event in two stages whose failures are reported differently. Completing the event comes
 * first, and an error there rejects with that same error; handing it to the backend comes second,
 * and an error there is wrapped. Errors raised in either stage are returned as rejected tasks, not
 * thrown to the caller.
 */
#include "analytics/AnalyticsManager.h"

#include <cstddef>

#include "analytics/AnalyticsExceptions.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace analytics {
namespace {

constexpr const char* FailedToSendText = "Analytics backend failed to send event!";

tasks::IKiwoTask<> FailedToSend(std::exception_ptr inner) {
    return tasks::KiwoTasksUtilities::GetTaskWithError(
        std::make_exception_ptr(AnalyticsFailedToSendEventException(FailedToSendText, std::move(inner))));
}

}  // namespace

AnalyticsManager::AnalyticsManager(std::shared_ptr<const AnalyticsConfig> config,
                                   std::shared_ptr<IAnalyticsBackend> backend)
    : _config(std::move(config)), _analyticsBackend(std::move(backend)) {
    // Tests the members, since the parameters have been moved from and are null by now.
    if (!_config) throw util::ArgumentNullException("config");
    if (!_analyticsBackend) throw util::ArgumentNullException("backend");
}

tasks::IKiwoTask<> AnalyticsManager::SendEvent(AnalyticsEventPtr analyticsEvent) {
    if (!analyticsEvent) {
        return tasks::KiwoTasksUtilities::GetTaskWithError(
            std::make_exception_ptr(util::ArgumentNullException("analyticsEvent")));
    }
    try {
        analyticsEvent->SetRequiredParamerters(_config->Project(), _config->Environment(), _config->BuildVersion());
        // The callbacks in the list when the send began, each called through a copy: a callback
        // that adds or removes callbacks changes the list for later sends, never the one running.
        const std::size_t count = _commonEventParameters.size();
        // The size is read again on each pass because a callback may have shortened the list.
        for (std::size_t i = 0; i < count && i < _commonEventParameters.size(); ++i) {
            const CommonEventParametersCallback callback = _commonEventParameters[i];
            if (callback) callback(*analyticsEvent);
        }
    } catch (...) {
        return tasks::KiwoTasksUtilities::GetTaskWithError(std::current_exception());
    }
    tasks::IKiwoTask<> delivered;
    try {
        // The event is given away here, so nothing below may use it.
        delivered = _analyticsBackend->RegisterEvent(std::move(analyticsEvent));
        // Thrown inside the try so that a missing task is wrapped like any other backend failure.
        if (!delivered) throw util::NullReferenceException("The analytics backend returned no task");
    } catch (...) {
        return FailedToSend(std::current_exception());
    }
    // Covers a backend that accepts the event and whose task rejects later.
    return delivered.Catch([](const std::exception_ptr& error) { return FailedToSend(error); });
}

}  // namespace analytics
