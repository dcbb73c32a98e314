/*
 * Builds the message texts of the exception types, keeps the names they carry apart from the text,
 * and reads a message back out of a stored exception.
 */
#include "util/Errors.h"

namespace util {

namespace {
// "Bad value" with "type" gives "Bad value (Parameter 'type')".
std::string WithParameter(const std::string& message, const std::string& paramName) {
    if (paramName.empty()) return message;
    return message + " (Parameter '" + paramName + "')";
}
}  // namespace

// The base is initialised first, so the name is copied into the text before it is moved into the
// member.
ArgumentException::ArgumentException(const std::string& message, std::string paramName)
    : std::invalid_argument(WithParameter(message, paramName)),
      _message(message),
      _paramName(std::move(paramName)) {}

ArgumentNullException::ArgumentNullException(std::string paramName)
    : ArgumentException("Value cannot be null.", std::move(paramName)) {}

ArgumentNullException::ArgumentNullException(std::string paramName, const std::string& message)
    : ArgumentException(message, std::move(paramName)) {}

ObjectDisposedException::ObjectDisposedException(std::string objectName)
    : InvalidOperationException("Cannot access a disposed object. Object name: '" + objectName + "'."),
      _objectName(std::move(objectName)) {}

ObjectDisposedException::ObjectDisposedException(std::string objectName, const std::string& message)
    : InvalidOperationException(message), _objectName(std::move(objectName)) {}

AggregateException::AggregateException(std::vector<std::exception_ptr> innerExceptions)
    : std::runtime_error("One or more errors occurred."), _inner(std::move(innerExceptions)) {}

// The stored exception is thrown again to reach its what(); a null pointer gives an empty string.
std::string ErrorMessage(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace util
