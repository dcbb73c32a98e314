#include "analytics/AnalyticsConfig.h"

#include <string_view>

#include "engine/core/ApplicationInfo.h"
#include "util/Errors.h"

namespace analytics {
namespace {

/// The environment name of the platform the program runs on.
std::string RunningPlatformEnvironment() {
    const std::string_view platform = engine::ApplicationInfo::Platform();
    if (platform == "Linux" || platform == "Windows" || platform == "macOS") return "Desktop";
    if (platform == "iOS") return "IOS";
    if (platform == "Android") return "Android";
    return "Unknown";
}

}  // namespace

AnalyticsConfig::AnalyticsConfig(std::string endpointUrl, std::string project, std::optional<std::string> environment,
                                 std::optional<std::string> buildVersion, bool zeroCodeIsSuccess,
                                 std::int32_t maxBatchMessageLength)
    : _endpointUrl(std::move(endpointUrl)),
      _project(std::move(project)),
      _zeroCodeIsSuccess(zeroCodeIsSuccess),
      _maxBatchMessageLength(maxBatchMessageLength) {
    if (_project.empty()) throw util::ArgumentException("project can not be null or empty!", "project");
    if (_endpointUrl.empty()) throw util::ArgumentException("endpointUrl can not be null or empty!", "endpointUrl");
    if (_maxBatchMessageLength <= 0) {
        throw util::ArgumentException("maxBatchMessageLength must be greater than 0", "maxBatchMessageLength");
    }
    _environment = environment ? std::move(*environment) : RunningPlatformEnvironment();
    _buildVersion = buildVersion ? std::move(*buildVersion) : std::string(engine::ApplicationInfo::Version());
}

}  // namespace analytics
