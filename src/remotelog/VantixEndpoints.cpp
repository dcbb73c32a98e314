/*
 * Decides which service addresses the client uses. An installed scope wins over the environment,
 * and each environment value must pass the normalizing check or its default is taken. The
 * environment is read once, so later changes to it go unseen, while scopes are looked up on every
 * call.
 */
#include "remotelog/VantixEndpoints.h"

#include <cstdlib>

#include "engine/core/ConsoleLog.h"

namespace remotelog {

namespace {

std::string Setting(const char* variable, std::string_view fallback) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset and gives the default without a warning.
    if (!value || !*value) return std::string(fallback);
    if (auto endpoint = VantixEndpoints::Normalize(value)) return *std::move(endpoint);
    engine::ConsoleLog::Warning(std::string(variable) + " is not an http or https scheme and host ('" + value +
                                "'); using " + std::string(fallback));
    return std::string(fallback);
}

}  // namespace

std::optional<std::string> VantixEndpoints::Normalize(std::string_view text) {
    std::string_view host;
    if (text.starts_with("https://")) {
        host = text.substr(8);
    } else if (text.starts_with("http://")) {
        host = text.substr(7);
    } else {
        return std::nullopt;
    }
    const bool slash = host.ends_with('/');
    if (slash) host.remove_suffix(1);
    if (host.empty()) return std::nullopt;
    for (const char c : host) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || c == '/' || c == '?' || c == '#' || c == '\\' || c == '@') {
            return std::nullopt;
        }
    }
    return std::string(text.substr(0, text.size() - (slash ? 1 : 0)));
}

VantixEndpoints VantixEndpoints::FromEnvironment() {
    VantixEndpoints endpoints;
    endpoints.Development = Setting(DevelopmentVariable, DefaultDevelopment);
    endpoints.Production = Setting(ProductionVariable, DefaultProduction);
    return endpoints;
}

const VantixEndpoints& VantixEndpoints::Current() {
    if (const VantixEndpoints* installed = util::Ambient<const VantixEndpoints>::Installed()) return *installed;
    // Initialized on the first call that finds no scope.
    static const VantixEndpoints fromEnvironment = FromEnvironment();
    return fromEnvironment;
}

}  // namespace remotelog
