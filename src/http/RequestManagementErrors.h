#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "util/Errors.h"

namespace http {

/// An argument outside the range of values the operation accepts; carries the parameter's name.
class ArgumentOutOfRangeException : public util::ArgumentException {
public:
    ArgumentOutOfRangeException(std::string paramName, const std::string& message)
        : util::ArgumentException(message, std::move(paramName)) {}
};

/// An identifier generator handed out an identifier that is still in use.
class IDDuplicationException : public std::runtime_error {
public:
    explicit IDDuplicationException(const std::string& message) : std::runtime_error(message) {}
    IDDuplicationException(const std::string& message, std::exception_ptr innerException)
        : std::runtime_error(message), _inner(std::move(innerException)) {}

    /// The error that revealed the duplicate (empty when there is none).
    const std::exception_ptr& InnerException() const noexcept { return _inner; }

private:
    std::exception_ptr _inner;
};

/// A request given up by its manager (not a cancellation: callers see it as a failure).
class RequestCanceledException : public std::runtime_error {
public:
    explicit RequestCanceledException(const std::string& message = {}) : std::runtime_error(message) {}
};

/// A request that got no answer in its allotted time.
class RequestTimeoutException : public std::runtime_error {
public:
    explicit RequestTimeoutException(const std::string& message = {}) : std::runtime_error(message) {}
};

}  // namespace http
