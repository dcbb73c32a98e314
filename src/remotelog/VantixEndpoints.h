#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/Ambient.h"

namespace remotelog {

/// The scheme-and-host addresses of the remote log service: one for development builds and one
/// for release builds. They are settings, read from the environment:
///
/// | variable                         | default                          |
/// |----------------------------------|----------------------------------|
/// | `OVANDREL_VANTIX_DEV_ENDPOINT`   | `DefaultDevelopment` (loopback)  |
/// | `OVANDREL_VANTIX_PROD_ENDPOINT`  | `DefaultProduction`              |
///
/// An endpoint is "http://" or "https://" followed by a host (and port), without path, query or
/// fragment; one final "/" is dropped. A variable that is set but has no such form is reported as
/// a warning on the console log and ignored.
struct VantixEndpoints {
    /// The development default: the local development services (`ovandrel-services`).
    static constexpr std::string_view DefaultDevelopment = "http://127.0.0.1:8085";
    /// The release default.
    static constexpr std::string_view DefaultProduction = "https://log.ovandrel.games";
    /// The variable naming the development endpoint.
    static constexpr const char* DevelopmentVariable = "OVANDREL_VANTIX_DEV_ENDPOINT";
    /// The variable naming the release endpoint.
    static constexpr const char* ProductionVariable = "OVANDREL_VANTIX_PROD_ENDPOINT";

    /// The endpoint of development builds.
    std::string Development{DefaultDevelopment};
    /// The endpoint of release builds.
    std::string Production{DefaultProduction};

    /// `text` as a scheme-and-host endpoint (see above); none when it has no such form.
    static std::optional<std::string> Normalize(std::string_view text);

    /// The endpoints the environment sets, the defaults for the others.
    static VantixEndpoints FromEnvironment();

    /// The endpoints in use: the innermost `Scope`'s, else `FromEnvironment()` read at the first
    /// call.
    static const VantixEndpoints& Current();

    /// Makes endpoints the current ones until destroyed; scopes nest and end in order.
    using Scope = util::Ambient<const VantixEndpoints>::Scope;
};

}  // namespace remotelog
