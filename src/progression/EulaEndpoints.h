#pragma once

#include <string_view>

#include "engine/core/ServiceEndpoints.h"

namespace progression {

/// Where the licence agreement is served: a scheme-and-host address for development builds and
/// one for release builds, to which the agreement's path (`EulaHelper::EulaPath`) is appended.
/// They are application settings, read from the environment like the configuration server's
/// addresses (`config::ConfigEndpoints`):
///
/// | variable                      | default                                    |
/// |-------------------------------|--------------------------------------------|
/// | `OVANDREL_EULA_DEV_ENDPOINT`  | `DefaultDevelopment` (`ovandrel-services`) |
/// | `OVANDREL_EULA_PROD_ENDPOINT` | `DefaultProduction`                        |
struct EulaEndpoints : engine::ServiceEndpoints<EulaEndpoints> {
    /// The development default: the local development services on their default port.
    static constexpr std::string_view DefaultDevelopment = "http://127.0.0.1:8085";
    /// The release default.
    static constexpr std::string_view DefaultProduction = "https://ovandrel.games";
    /// The variable naming the development endpoint.
    static constexpr const char* DevelopmentVariable = "OVANDREL_EULA_DEV_ENDPOINT";
    /// The variable naming the release endpoint.
    static constexpr const char* ProductionVariable = "OVANDREL_EULA_PROD_ENDPOINT";
};

}  // namespace progression
