#pragma once

#include <memory>
#include <vector>

#include "analytics/AnalyticsConfig.h"
#include "analytics/IAnalyticsBackend.h"
#include "analytics/IAnalyticsManager.h"

namespace analytics {

/// Completes each event with the configuration's project, environment and build version and with
/// the owner's common parameters, then hands it to a backend.
class AnalyticsManager : public IAnalyticsManager {
public:
    /// Raises `util::ArgumentNullException` naming "config" or "backend" when one is absent.
    AnalyticsManager(std::shared_ptr<const AnalyticsConfig> config, std::shared_ptr<IAnalyticsBackend> backend);

    std::vector<CommonEventParametersCallback>& CommonEventParameters() override { return _commonEventParameters; }

    /// An absent event rejects with `util::ArgumentNullException` ("analyticsEvent"). Adds the
    /// required parameters and runs the common callbacks in order (those in the list when the
    /// send begins; one added meanwhile runs from the next send on); an error of either rejects
    /// the task unchanged and nothing is sent. Then hands the event to the backend: a backend
    /// that raises or whose task rejects rejects this task with
    /// `AnalyticsFailedToSendEventException` ("Analytics backend failed to send event!", the
    /// backend's error inside). Parameters therefore come as "type", "v", the caller's,
    /// "project", "version", "env", then the common callbacks'.
    tasks::IKiwoTask<> SendEvent(AnalyticsEventPtr analyticsEvent) override;

private:
    std::shared_ptr<const AnalyticsConfig> _config;
    std::shared_ptr<IAnalyticsBackend> _analyticsBackend;
    std::vector<CommonEventParametersCallback> _commonEventParameters;
};

}  // namespace analytics
