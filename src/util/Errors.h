#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace util {

/// An operation that is not valid in the object's current state.
class InvalidOperationException : public std::logic_error {
public:
    explicit InvalidOperationException(const std::string& message) : std::logic_error(message) {}
};

/// An argument with a bad value; carries the name of the parameter.
class ArgumentException : public std::invalid_argument {
public:
    ArgumentException(const std::string& message, std::string paramName);
    const std::string& ParamName() const noexcept { return _paramName; }
    /// The message without the parameter suffix.
    const std::string& Message() const noexcept { return _message; }

private:
    std::string _message;
    std::string _paramName;
};

/// A required argument that is absent.
class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::string paramName);
    ArgumentNullException(std::string paramName, const std::string& message);
};

/// An operation on an object that has been disposed.
class ObjectDisposedException : public InvalidOperationException {
public:
    explicit ObjectDisposedException(std::string objectName);
    /// With a message of its own instead of the standard one.
    ObjectDisposedException(std::string objectName, const std::string& message);
    const std::string& ObjectName() const noexcept { return _objectName; }

private:
    std::string _objectName;
};

/// Something expected was absent (a callback returned no object, for one).
class NullReferenceException : public std::runtime_error {
public:
    explicit NullReferenceException(const std::string& message) : std::runtime_error(message) {}
};

/// An operation that did not finish within its allotted time.
class TimeoutException : public std::runtime_error {
public:
    explicit TimeoutException(const std::string& message) : std::runtime_error(message) {}
};

/// Several errors reported as one, in a fixed order.
class AggregateException : public std::runtime_error {
public:
    explicit AggregateException(std::vector<std::exception_ptr> innerExceptions);
    const std::vector<std::exception_ptr>& InnerExceptions() const noexcept { return _inner; }

private:
    std::vector<std::exception_ptr> _inner;
};

/// True when `error` holds an object of type `E` or of a type derived from it.
template <class E>
bool ErrorIs(const std::exception_ptr& error) noexcept {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
        return false;
    }
}

/// The message of an error object (`what()`), or a fixed text for non-standard errors.
std::string ErrorMessage(const std::exception_ptr& error);

}  // namespace util
