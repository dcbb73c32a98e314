#pragma once

#include <string>
#include <string_view>

#include "util/Ambient.h"

namespace progression {

/// Where the licence agreement is served: a scheme-and-host address for development builds and
/// one for release builds, to which the agreement's path (`EulaHelper::EulaPath`) is appended. They are application
/// settings, read from the environment like the configuration server's addresses:
///
/// | variable                      | default                                |
/// |-------------------------------|----------------------------------------|
/// | `OVANDREL_EULA_DEV_ENDPOINT`  | `DefaultDevelopment` (`ovandrel-services`) |
/// | `OVANDREL_EULA_PROD_ENDPOINT` | `DefaultProduction`                    |
///
/// A value must be "http://" or "https://" and a host (and port), without path; a value of
/// another form is reported as a warning and the default is used.
struct EulaEndpoints {
    /// The development default: the local development services on their default port.
    static constexpr std::string_view DefaultDevelopment = "http://127.0.0.1:8085";
    /// The release default.
    static constexpr std::string_view DefaultProduction = "https://ovandrel.games";
    /// The variable naming the development endpoint.
    static constexpr const char* DevelopmentVariable = "OVANDREL_EULA_DEV_ENDPOINT";
    /// The variable naming the release endpoint.
    static constexpr const char* ProductionVariable = "OVANDREL_EULA_PROD_ENDPOINT";

    /// The endpoint of development builds.
    std::string Development{DefaultDevelopment};
    /// The endpoint of release builds.
    std::string Production{DefaultProduction};

    /// The endpoints the environment sets, the defaults for the others.
    static EulaEndpoints FromEnvironment();
    /// The endpoints in use: the innermost `Scope`'s, else `FromEnvironment()` read at the first call.
    static const EulaEndpoints& Current();
    /// Makes endpoints the current ones until destroyed; scopes nest and end in order.
    using Scope = util::Ambient<const EulaEndpoints>::Scope;
};

}  // namespace progression
