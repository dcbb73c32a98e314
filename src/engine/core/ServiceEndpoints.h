#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/Ambient.h"

namespace engine {

/// `text` as a scheme-and-host endpoint: "http://" or "https://" followed by a host (and port),
/// without path, query or fragment; one final "/" is dropped. None when it has no such form.
std::optional<std::string> NormalizeEndpoint(std::string_view text);

/// The value of the environment variable `variable` as an endpoint, `fallback` when it is unset
/// or empty. A value without an endpoint's form is reported as a warning on the console log and
/// `fallback` is used.
std::string EndpointSetting(const char* variable, std::string_view fallback);

/// The addresses of one web service the game talks to, as an ambient setting: one endpoint for
/// development builds and one for release builds, read from two environment variables. `Self`
/// names them and their defaults (`DevelopmentVariable`, `ProductionVariable`,
/// `DefaultDevelopment`, `DefaultProduction`) and derives from this template, which gives it
/// the fields, `FromEnvironment`, `Current` and `Scope`.
template <class Self>
struct ServiceEndpoints {
    /// The endpoint of development builds.
    std::string Development{Self::DefaultDevelopment};
    /// The endpoint of release builds.
    std::string Production{Self::DefaultProduction};

    /// The endpoints the environment sets, the defaults for the others.
    static Self FromEnvironment() {
        Self endpoints;
        endpoints.Development = EndpointSetting(Self::DevelopmentVariable, Self::DefaultDevelopment);
        endpoints.Production = EndpointSetting(Self::ProductionVariable, Self::DefaultProduction);
        return endpoints;
    }

    /// The endpoints in use: the innermost `Scope`'s, else `FromEnvironment()` read at the first
    /// call.
    static const Self& Current() {
        if (const Self* installed = util::Ambient<const Self>::Installed()) return *installed;
        static const Self fromEnvironment = FromEnvironment();
        return fromEnvironment;
    }

    /// Makes endpoints the current ones until destroyed; scopes nest and end in order.
    using Scope = typename util::Ambient<const Self>::Scope;
};

}  // namespace engine
