/*
 * Finds the configuration server's addresses. `Current` prefers an installed instance; otherwise
 * it uses one built from the environment, where each variable passes through `Normalize` before it
 * replaces its default.
 */
#include "config/ConfigEndpoints.h"

#include <cstdlib>

#include "engine/core/ConsoleLog.h"

namespace config {

namespace {

/// The value of `variable` as an endpoint, `fallback` when it is unset or empty; a value of the
/// wrong form is reported and ignored.
std::string Setting(const char* variable, std::string_view fallback) {
    const char* value = std::getenv(variable);
    if (!value || !*value) return std::string(fallback);
    if (auto endpoint = ConfigEndpoints::Normalize(value)) return *std::move(endpoint);
    engine::ConsoleLog::Warning(std::string(variable) + " is not an http or https scheme and host ('" + value +
                                "'); using " + std::string(fallback));
    return std::string(fallback);
}

}  // namespace

std::optional<std::string> ConfigEndpoints::Normalize(std::string_view text) {
    std::string_view host;
    if (text.starts_with("https://")) {
        host = text.substr(8);
    } else if (text.starts_with("http://")) {
        host = text.substr(7);
    } else {
        return std::nullopt;
    }
    if (host.ends_with('/')) host.remove_suffix(1);
    if (host.empty()) return std::nullopt;
    for (const char c : host) {
        const auto byte = static_cast<unsigned char>(c);
        // A colon is allowed, so a port passes; spaces, control characters, non-ASCII bytes,
        // paths, queries and user names are refused.
        if (byte <= 0x20 || byte >= 0x7f || c == '/' || c == '?' || c == '#' || c == '\\' || c == '@') {
            return std::nullopt;
        }
    }
    return std::string(text.substr(0, text.size() - (text.ends_with('/') ? 1 : 0)));
}

ConfigEndpoints ConfigEndpoints::FromEnvironment() {
    ConfigEndpoints endpoints;
    endpoints.Development = Setting(DevelopmentVariable, DefaultDevelopment);
    endpoints.Production = Setting(ProductionVariable, DefaultProduction);
    return endpoints;
}

const ConfigEndpoints& ConfigEndpoints::Current() {
    if (const ConfigEndpoints* installed = util::Ambient<const ConfigEndpoints>::Installed()) return *installed;
    // The environment is read once, on the first call that finds nothing installed; later changes
    // to the variables have no effect in this run.
    static const ConfigEndpoints fromEnvironment = FromEnvironment();
    return fromEnvironment;
}

}  // namespace config
