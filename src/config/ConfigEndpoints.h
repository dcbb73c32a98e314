#pragma once

#include <string_view>

#include "engine/core/ServiceEndpoints.h"

namespace config {

/// The scheme-and-host addresses of the configuration server: one for development builds and
/// one for release builds. They are settings, read from the environment:
///
/// | variable                        | default                        |
/// |---------------------------------|--------------------------------|
/// | `OVANDREL_CONFIG_DEV_ENDPOINT`  | `DefaultDevelopment` (loopback) |
/// | `OVANDREL_CONFIG_PROD_ENDPOINT` | `DefaultProduction`            |
///
/// An endpoint has the form `engine::NormalizeEndpoint` accepts; a variable that is set but has no
/// endpoint's form is reported as a warning on the console log and ignored.
struct ConfigEndpoints : engine::ServiceEndpoints<ConfigEndpoints> {
    /// The development default: the local configuration server (`ovandrel-services`).
    static constexpr std::string_view DefaultDevelopment = "http://127.0.0.1:8085";
    /// The release default.
    static constexpr std::string_view DefaultProduction = "https://config.ovandrel.games";
    /// The variable naming the development endpoint.
    static constexpr const char* DevelopmentVariable = "OVANDREL_CONFIG_DEV_ENDPOINT";
    /// The variable naming the release endpoint.
    static constexpr const char* ProductionVariable = "OVANDREL_CONFIG_PROD_ENDPOINT";
};

}  // namespace config
