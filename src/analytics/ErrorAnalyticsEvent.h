#pragma once

#include <exception>
#include <optional>
#include <string_view>

#include "analytics/ValidatedAnalyticsEvent.h"

namespace analytics {

/// A validated event of type "errors" that describes an exception.
class ErrorAnalyticsEvent : public ValidatedAnalyticsEvent {
public:
    /// The type of every error event.
    static constexpr std::string_view ErrorsEventType = "errors";

    ErrorAnalyticsEvent() : ValidatedAnalyticsEvent(ErrorsEventType) {}

    std::string_view ClassName() const noexcept override { return "ErrorAnalyticsEvent"; }

    /// "subenv" = the short class name of the error (`ExceptionClassName`), then "stack_head"
    /// with "/pd32", added as is: the first line of `stackTrace` followed directly by its
    /// second. Without a stack trace the console gets the error "exception.StackTrace is
    /// null!" and "stack_head" is "".
    ErrorAnalyticsEvent& SetException(const std::exception& e, std::optional<std::string_view> stackTrace = {});
    /// The same for a caught error; a null `e` raises `util::ArgumentNullException` ("e"). An
    /// error that is no `std::exception` is named "Exception".
    ErrorAnalyticsEvent& SetException(const std::exception_ptr& e, std::optional<std::string_view> stackTrace = {});

    /// "descr" with "/longs": the first 500 characters of `descr` (whole UTF-8 characters).
    ErrorAnalyticsEvent& SetDescription(std::string_view descr);

    /// The short name of the class of `e` as the game's code knows it ("ArgumentNullException",
    /// "out_of_range"); the nearest known base for classes it does not know, "exception" at the
    /// least.
    static std::string_view ExceptionClassName(const std::exception& e) noexcept;

private:
    ErrorAnalyticsEvent& SetNamedException(std::string_view className, std::optional<std::string_view> stackTrace);
};

}  // namespace analytics
