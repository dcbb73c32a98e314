#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace analytics {

/// The base of every error of the analytics client: a message and, optionally, the error that
/// caused it.
class AnalyticsException : public std::runtime_error {
public:
    /// The error that caused this one; null when there is none.
    const std::exception_ptr& InnerException() const noexcept { return _innerException; }

protected:
    explicit AnalyticsException(const std::string& message, std::exception_ptr innerException = nullptr)
        : std::runtime_error(message), _innerException(std::move(innerException)) {}

private:
    std::exception_ptr _innerException;
};

/// A key added a second time without override.
class AnalyticsEventParameterAlreadyExistsException : public AnalyticsException {
public:
    /// "Event already has parameter Key:{key} and value: {storedParameter}", the second the text
    /// form of the parameter already stored.
    AnalyticsEventParameterAlreadyExistsException(const std::string& key, const std::string& storedParameter);
};

/// A value that breaks a limit of its postfix.
class AnalyticsEventValidationException : public AnalyticsException {
public:
    explicit AnalyticsEventValidationException(const std::string& message) : AnalyticsException(message) {}
};

/// A project name with a character other than an ASCII letter or digit.
class AnalyticsProjectNameValidationException : public AnalyticsException {
public:
    /// "Project name has unsupported char!!! Supported only 0-9 a-z A-Z".
    AnalyticsProjectNameValidationException();
};

/// A typed add operation given a key the server computes itself.
class AnalyticsWrongUseReservedParameterNameException : public AnalyticsException {
public:
    explicit AnalyticsWrongUseReservedParameterNameException(const std::string& message)
        : AnalyticsException(message) {}
};

/// A typed add operation given a key that only its dedicated setter may write.
class AnalyticsWrongUseSpecialParameterNameException : public AnalyticsException {
public:
    explicit AnalyticsWrongUseSpecialParameterNameException(const std::string& message)
        : AnalyticsException(message) {}
};

/// A backend that failed to deliver an event: the message, one blank, and the message of
/// `innerException`.
class AnalyticsFailedToSendEventException : public AnalyticsException {
public:
    AnalyticsFailedToSendEventException(const std::string& message, std::exception_ptr innerException);
};

/// A statistics server that answered with an error status.
class UnexpectedServerResponseException : public AnalyticsException {
public:
    explicit UnexpectedServerResponseException(const std::string& message) : AnalyticsException(message) {}
};

}  // namespace analytics
