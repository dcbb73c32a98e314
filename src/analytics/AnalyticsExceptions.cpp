/*
 * Builds the messages that are more than a caller's ready text and hands them to the shared base,
 * which stores the message and the inner error.
 */
#include "analytics/AnalyticsExceptions.h"

#include "util/Errors.h"

namespace analytics {

AnalyticsEventParameterAlreadyExistsException::AnalyticsEventParameterAlreadyExistsException(
    const std::string& key, const std::string& storedParameter)
    : AnalyticsException("Event already has parameter Key:" + key + " and value: " + storedParameter) {}

AnalyticsProjectNameValidationException::AnalyticsProjectNameValidationException()
    : AnalyticsException("Project name has unsupported char!!! Supported only 0-9 a-z A-Z") {}

// The inner error is used twice: its message ends this one's text, and the pointer itself is
// stored for `InnerException()`.
AnalyticsFailedToSendEventException::AnalyticsFailedToSendEventException(const std::string& message,
                                                                         std::exception_ptr innerException)
    : AnalyticsException(message + " " + util::ErrorMessage(innerException), innerException) {}

}  // namespace analytics
