/*
 * Checks service endpoints and reads them from environment variables, falling back to a given
 * default.
 */
#include "engine/core/ServiceEndpoints.h"

#include <cstdlib>

#include "engine/core/ConsoleLog.h"

namespace engine {

std::optional<std::string> NormalizeEndpoint(std::string_view text) {
    std::string_view host;
    if (text.starts_with("https://")) {
        host = text.substr(8);
    } else if (text.starts_with("http://")) {
        host = text.substr(7);
    } else {
        return std::nullopt;
    }
    // Drops one slash only; a second one stays in the host and is rejected by the loop.
    if (host.ends_with('/')) host.remove_suffix(1);
    if (host.empty()) return std::nullopt;
    for (const char c : host) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned, so bytes of non-ASCII text count as 0x80 and above and are
        // refused, along with spaces and control characters.
        if (byte <= 0x20 || byte >= 0x7f || c == '/' || c == '?' || c == '#' || c == '\\' || c == '@') {
            return std::nullopt;
        }
    }
    return std::string(text.substr(0, text.size() - (text.ends_with('/') ? 1 : 0)));
}

std::string EndpointSetting(const char* variable, std::string_view fallback) {
    const char* value = std::getenv(variable);
    // Unset and empty both fall back silently; only a malformed value is worth a warning.
    if (!value || !*value) return std::string(fallback);
    if (auto endpoint = NormalizeEndpoint(value)) return *std::move(endpoint);
    engine::ConsoleLog::Warning(std::string(variable) + " is not an http or https scheme and host ('" + value +
                                "'); using " + std::string(fallback));
    return std::string(fallback);
}

}  // namespace engine
