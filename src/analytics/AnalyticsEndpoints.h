#pragma once

#include <string_view>

#include "engine/core/ServiceEndpoints.h"

namespace analytics {

/// The scheme-and-host addresses of the statistics server: one for development builds and one
/// for release builds. They are settings, read from the environment:
///
/// | variable                        | default                          |
/// |---------------------------------|----------------------------------|
/// | `OVANDREL_STATS_DEV_ENDPOINT`   | `DefaultDevelopment` (loopback)  |
/// | `OVANDREL_STATS_PROD_ENDPOINT`  | `DefaultProduction`              |
///
/// An endpoint has the form `engine::NormalizeEndpoint` accepts; a variable that is set but has
/// no such form is reported as a warning on the console log and ignored.
struct AnalyticsEndpoints : engine::ServiceEndpoints<AnalyticsEndpoints> {
    /// The development default: the local development services (`ovandrel-services`).
    static constexpr std::string_view DefaultDevelopment = "http://127.0.0.1:8085";
    /// The release default.
    static constexpr std::string_view DefaultProduction = "https://stats.ovandrel.games";
    /// The variable naming the development endpoint.
    static constexpr const char* DevelopmentVariable = "OVANDREL_STATS_DEV_ENDPOINT";
    /// The variable naming the release endpoint.
    static constexpr const char* ProductionVariable = "OVANDREL_STATS_PROD_ENDPOINT";
};

}  // namespace analytics
