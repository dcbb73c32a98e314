#pragma once

#include <chrono>
#include <optional>

namespace http {

/// The settings of a connection.
struct HttpSettings {
    /// A time limit callers may use; the connection does not apply it on its own.
    static constexpr std::chrono::seconds DefaultTimeout{60};

    /// No request timeout.
    HttpSettings() = default;
    /// Requests end after `requestTimeout`, counted in whole seconds (below one second: none).
    explicit HttpSettings(std::chrono::microseconds requestTimeout) : RequestTimeout(requestTimeout) {}

    /// The time limit of each request; none by default.
    std::optional<std::chrono::microseconds> RequestTimeout;

    /// The limit in the engine's terms: whole seconds, truncated (1.9 s gives 1), 0 for none
    /// (which is also what anything below a second gives).
    int TimeoutSeconds() const noexcept {
        if (!RequestTimeout) return 0;
        return static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(*RequestTimeout).count());
    }
};

}  // namespace http
