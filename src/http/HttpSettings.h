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
};

}  // namespace http
