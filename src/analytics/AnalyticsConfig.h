#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace analytics {

/// The settings of one analytics client, fixed at construction.
class AnalyticsConfig {
public:
    /// Checks, in this order: an empty `project` raises `util::ArgumentException` ("project can
    /// not be null or empty!", naming no parameter); an empty `endpointUrl` ("endpointUrl can not
    /// be null or empty!", naming "endpointUrl"); a `maxBatchMessageLength` of 0 or less
    /// ("maxBatchMessageLength must be greater than 0", naming no parameter). An absent
    /// `environment` becomes the environment of the platform the program runs on, an absent
    /// `buildVersion` the program's version.
    AnalyticsConfig(std::string endpointUrl, std::string project, std::optional<std::string> environment,
                    std::optional<std::string> buildVersion, bool zeroCodeIsSuccess,
                    std::int32_t maxBatchMessageLength);

    /// The full URL that receives the POST requests.
    const std::string& EndpointUrl() const noexcept { return _endpointUrl; }
    /// The project name sent as "project".
    const std::string& Project() const noexcept { return _project; }
    /// The environment name sent as "env".
    const std::string& Environment() const noexcept { return _environment; }
    /// The build version sent as "version".
    const std::string& BuildVersion() const noexcept { return _buildVersion; }
    /// Whether an answer with status 0 (no HTTP status received) counts as delivered.
    bool ZeroCodeIsSuccess() const noexcept { return _zeroCodeIsSuccess; }
    /// The upper bound, in bytes, of a message that holds more than one event.
    std::int32_t MaxBatchMessageLength() const noexcept { return _maxBatchMessageLength; }

private:
    std::string _endpointUrl;
    std::string _project;
    std::string _environment;
    std::string _buildVersion;
    bool _zeroCodeIsSuccess;
    std::int32_t _maxBatchMessageLength;
};

}  // namespace analytics
