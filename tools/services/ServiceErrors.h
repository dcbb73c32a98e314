#pragma once

#include <stdexcept>
#include <string>

namespace services {

/// A local service that cannot do what was asked (a port that cannot be bound, a server that
/// does not come up, a call in the wrong state).
class ServiceError : public std::runtime_error {
public:
    /// An error with `message` as its text.
    explicit ServiceError(const std::string& message) : std::runtime_error(message) {}
};

/// A bad command line or setting value; the message says which and why.
class UsageError : public std::invalid_argument {
public:
    /// An error with `message` as its text.
    explicit UsageError(const std::string& message) : std::invalid_argument(message) {}
};

}  // namespace services
