#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace remotelog {

/// The base of every error of the remote log client: a message and, optionally, the error that
/// caused it.
class VantixException : public std::runtime_error {
public:
    /// The error that caused this one; empty when there is none.
    const std::exception_ptr& InnerException() const noexcept { return _inner; }

protected:
    explicit VantixException(const std::string& message, std::exception_ptr inner = {})
        : std::runtime_error(message), _inner(std::move(inner)) {}

private:
    std::exception_ptr _inner;
};

/// The remote log service did not accept a log (an answer outside 200-299, or none at all).
class VantixSendException : public VantixException {
public:
    explicit VantixSendException(const std::string& message) : VantixException(message) {}
};

/// A log body longer than the configured limit, refused instead of cut.
class LogTooLongException : public VantixException {
public:
    explicit LogTooLongException(const std::string& message) : VantixException(message) {}
};

}  // namespace remotelog
