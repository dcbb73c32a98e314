#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/Ambient.h"

namespace config {

/// The scheme-and-host addresses of the configuration server: one for development builds and
/// one for release builds. They are settings, read from the environment:
///
/// | variable                        | default                        |
/// |---------------------------------|--------------------------------|
/// | `OVANDREL_CONFIG_DEV_ENDPOINT`  | `DefaultDevelopment` (loopback) |
/// | `OVANDREL_CONFIG_PROD_ENDPOINT` | `DefaultProduction`            |
///
/// An endpoint is "http://" or "https://" followed by a host (and port), without path, query
/// or fragment; one final "/" is dropped.
struct ConfigEndpoints {
    /// The development default: the local configuration server (`ovandrel-services`).
    static constexpr std::string_view DefaultDevelopment = "http://127.0.0.1:8085";
    /// The release default.
    static constexpr std::string_view DefaultProduction = "https://config.ovandrel.games";
    /// The variable naming the development endpoint.
    static constexpr const char* DevelopmentVariable = "OVANDREL_CONFIG_DEV_ENDPOINT";
    /// The variable naming the release endpoint.
    static constexpr const char* ProductionVariable = "OVANDREL_CONFIG_PROD_ENDPOINT";

    /// The endpoint of development builds.
    std::string Development{DefaultDevelopment};
    /// The endpoint of release builds.
    std::string Production{DefaultProduction};

    /// `text` as an endpoint (final "/" dropped), or none when it has no endpoint's form.
    static std::optional<std::string> Normalize(std::string_view text);

    /// The endpoints the environment sets, the defaults for the others. A variable that is set
    /// but has no endpoint's form is reported as a warning on the console log and ignored.
    static ConfigEndpoints FromEnvironment();

    /// The endpoints in use: the innermost `Scope`'s, else `FromEnvironment()` read at the first call.
    static const ConfigEndpoints& Current();

    /// Makes endpoints the current ones until destroyed; scopes nest and end in order.
    using Scope = util::Ambient<const ConfigEndpoints>::Scope;
};

}  // namespace config
