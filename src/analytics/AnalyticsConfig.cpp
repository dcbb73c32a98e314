/*
 * Builds the settings of an analytics client in one pass: the required arguments are moved into
 * members and checked, then the two optional ones are filled in, falling back to the running
 * platform's environment and the program's version.
 */
#include "analytics/AnalyticsConfig.h"

#include "analytics/AnalyticsConstants.h"
#include "engine/core/ApplicationInfo.h"
#include "util/Errors.h"

namespace analytics {

AnalyticsConfig::AnalyticsConfig(std::string endpointUrl, std::string project, std::optional<std::string> environment,
                                 std::optional<std::string> buildVersion, bool zeroCodeIsSuccess,
                                 std::int32_t maxBatchMessageLength)
    : _endpointUrl(std::move(endpointUrl)),
      _project(std::move(project)),
      _zeroCodeIsSuccess(zeroCodeIsSuccess),
      _maxBatchMessageLength(maxBatchMessageLength) {
    // Only the URL's error names its parameter; the other two carry their text alone.
    if (_project.empty()) throw util::ArgumentException("project can not be null or empty!", "");
    // The checks read the members, since the parameters were moved from in the initializer list.
    if (_endpointUrl.empty()) throw util::ArgumentException("endpointUrl can not be null or empty!", "endpointUrl");
    if (_maxBatchMessageLength <= 0) {
        throw util::ArgumentException("maxBatchMessageLength must be greater than 0", "");
    }
    // Only an absent value takes the default; a present but empty string is kept as it is.
    _environment = environment ? std::move(*environment)
                               : std::string(AnalyticsConstants::GetEnvironmentByRuntimePlatform(
                                     AnalyticsConstants::CurrentRuntimePlatform()));
    _buildVersion = buildVersion ? std::move(*buildVersion) : std::string(engine::ApplicationInfo::Version());
}

}  // namespace analytics
