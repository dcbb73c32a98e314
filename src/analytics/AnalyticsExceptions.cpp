#include "analytics/AnalyticsExceptions.h"

namespace analytics {
namespace {

std::string MessageOf(const std::exception_ptr& error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return {};
    }
}

}  // namespace

AnalyticsEventParameterAlreadyExistsException::AnalyticsEventParameterAlreadyExistsException(
    const std::string& key, const std::string& storedParameter)
    : AnalyticsException("Event already has parameter Key:" + key + " and value: " + storedParameter) {}

AnalyticsProjectNameValidationException::AnalyticsProjectNameValidationException()
    : AnalyticsException("Project name has unsupported char!!! Supported only 0-9 a-z A-Z") {}

AnalyticsFailedToSendEventException::AnalyticsFailedToSendEventException(const std::string& message,
                                                                         std::exception_ptr innerException)
    : AnalyticsException(message + " " + MessageOf(innerException), innerException) {}

}  // namespace analytics
