#include "analytics/AnalyticsManager.h"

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
        for (const CommonEventParametersCallback& callback : _commonEventParameters) {
            if (callback) callback(*analyticsEvent);
        }
    } catch (...) {
        return tasks::KiwoTasksUtilities::GetTaskWithError(std::current_exception());
    }
    tasks::IKiwoTask<> delivered;
    try {
        delivered = _analyticsBackend->RegisterEvent(std::move(analyticsEvent));
        if (!delivered) throw util::NullReferenceException("The analytics backend returned no task");
    } catch (...) {
        return FailedToSend(std::current_exception());
    }
    return delivered.Catch([](const std::exception_ptr& error) { return FailedToSend(error); });
}

}  // namespace analytics
