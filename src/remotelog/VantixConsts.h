#pragma once

#include <string>
#include <string_view>

namespace remotelog {

/// The fixed texts of the remote log client.
struct VantixConsts {
    /// The path of the service's log intake on its host.
    static constexpr std::string_view EndpointPath = "/addlog";
    /// The entry type of an exception's log.
    static constexpr std::string_view ExceptionLogType = "exception";
    /// The entry type of a crash's log.
    static constexpr std::string_view CrashLogType = "crash";

    /// The production service's log URL: the release endpoint of `VantixEndpoints` (https by
    /// default) followed by `EndpointPath`.
    static std::string ProductionEndpoint();
    /// The development service's log URL: the development endpoint of `VantixEndpoints` (the
    /// local services by default) followed by `EndpointPath`.
    static std::string DevelopmentEndpoint();
};

}  // namespace remotelog
