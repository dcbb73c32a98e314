/*
 * Describes an exception as event parameters: a short class name, the head of the stack trace and
 * a description. Both SetException overloads work out the name and pass it to SetNamedException,
 * which writes the sub-environment first and the stack head second. The stack head is added
 * without override, so a second SetException on the same event throws.
 */
#include "analytics/ErrorAnalyticsEvent.h"

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <typeinfo>
#include <variant>

#include "analytics/AnalyticsExceptions.h"
#include "engine/core/ConsoleLog.h"
#include "tasks/TaskErrors.h"
#include "util/Errors.h"

namespace analytics {
namespace {

/// The first line of `text` followed directly by its second, without line ends.
std::string StackHead(std::string_view text) {
    // Each call cuts one line off the front of text, so the next call continues after it. A
    // trailing '\r' is dropped too: "at A()\r\nat B()\r\nat C()" yields "at A()", then "at B()".
    const auto line = [&text]() {
        const std::size_t end = text.find('\n');
        std::string_view found = text.substr(0, end);
        // Without a line end, end + 1 would wrap to 0 and the same line would be returned twice;
        // the empty view makes the second line "" instead.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!found.empty() && found.back() == '\r') found.remove_suffix(1);
        return found;
    };
    std::string head(line());
    head += line();
    return head;
}

/// The first `count` UTF-8 characters of `text` (all of it when shorter).
std::string_view FirstCharacters(std::string_view text, std::size_t count) {
    // The result is a view into the caller's text, so it must not outlive that text.
    std::size_t i = 0;
    for (std::size_t characters = 0; i < text.size() && characters < count; ++characters) {
        // Steps over the lead byte, then over its continuation bytes (10xxxxxx), so a character is
        // never cut in half. With count 1, the bytes C3 A9 61 give i = 2: both bytes of the first
        // character.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
    }
    return text.substr(0, i);
}

template <class T>
bool Is(const std::exception& e) noexcept {
    // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, which
    // noexcept relies on. It also matches classes derived from T.
    return dynamic_cast<const T*>(&e) != nullptr;
}

}  // namespace

std::string_view ErrorAnalyticsEvent::ExceptionClassName(const std::exception& e) noexcept {
    // Most derived classes first: the first match is the nearest known class.
    if (Is<AnalyticsEventParameterAlreadyExistsException>(e)) return "AnalyticsEventParameterAlreadyExistsException";
    if (Is<AnalyticsEventValidationException>(e)) return "AnalyticsEventValidationException";
    if (Is<AnalyticsProjectNameValidationException>(e)) return "AnalyticsProjectNameValidationException";
    if (Is<AnalyticsWrongUseReservedParameterNameException>(e)) {
        return "AnalyticsWrongUseReservedParameterNameException";
    }
    if (Is<AnalyticsWrongUseSpecialParameterNameException>(e)) return "AnalyticsWrongUseSpecialParameterNameException";
    if (Is<AnalyticsFailedToSendEventException>(e)) return "AnalyticsFailedToSendEventException";
    if (Is<UnexpectedServerResponseException>(e)) return "UnexpectedServerResponseException";
    if (Is<AnalyticsException>(e)) return "AnalyticsException";
    if (Is<tasks::TaskCanceledException>(e)) return "TaskCanceledException";
    if (Is<tasks::TaskRejectedException>(e)) return "TaskRejectedException";
    if (Is<tasks::OperationCanceledException>(e)) return "OperationCanceledException";
    if (Is<util::ArgumentNullException>(e)) return "ArgumentNullException";
    if (Is<util::ArgumentException>(e)) return "ArgumentException";
    if (Is<util::ObjectDisposedException>(e)) return "ObjectDisposedException";
    if (Is<util::InvalidOperationException>(e)) return "InvalidOperationException";
    if (Is<util::NullReferenceException>(e)) return "NullReferenceException";
    if (Is<util::TimeoutException>(e)) return "TimeoutException";
    if (Is<util::AggregateException>(e)) return "AggregateException";
    // Must stay above runtime_error, its base. Standard classes derived from it, such as
    // std::filesystem::filesystem_error, are reported under this name.
    if (Is<std::system_error>(e)) return "system_error";
    if (Is<std::invalid_argument>(e)) return "invalid_argument";
    if (Is<std::out_of_range>(e)) return "out_of_range";
    if (Is<std::length_error>(e)) return "length_error";
    if (Is<std::domain_error>(e)) return "domain_error";
    // Comes after the four standard classes above that derive from it; others, such as
    // std::future_error, end up here.
    if (Is<std::logic_error>(e)) return "logic_error";
    if (Is<std::range_error>(e)) return "range_error";
    if (Is<std::overflow_error>(e)) return "overflow_error";
    if (Is<std::underflow_error>(e)) return "underflow_error";
    if (Is<std::runtime_error>(e)) return "runtime_error";
    // Derives from bad_alloc, so testing it after that class would make this name unreachable.
    if (Is<std::bad_array_new_length>(e)) return "bad_array_new_length";
    if (Is<std::bad_alloc>(e)) return "bad_alloc";
    if (Is<std::bad_variant_access>(e)) return "bad_variant_access";
    if (Is<std::bad_cast>(e)) return "bad_cast";
    if (Is<std::bad_typeid>(e)) return "bad_typeid";
    // Left for classes with no listed base, such as std::bad_function_call, which derives straight
    // from std::exception.
    return "exception";
}

ErrorAnalyticsEvent& ErrorAnalyticsEvent::SetException(const std::exception& e,
                                                       std::optional<std::string_view> stackTrace) {
    return SetNamedException(ExceptionClassName(e), stackTrace);
}

ErrorAnalyticsEvent& ErrorAnalyticsEvent::SetException(const std::exception_ptr& e,
                                                       std::optional<std::string_view> stackTrace) {
    // Rethrowing a null exception_ptr is undefined behaviour, so null has to be stopped first.
    if (!e) throw util::ArgumentNullException("e");
    try {
        // Rethrowing gives access to the stored object and its dynamic type. What
        // SetNamedException throws inside a handler is not caught by the handler beside it and
        // reaches the caller.
        std::rethrow_exception(e);
    } catch (const std::exception& error) {
        return SetNamedException(ExceptionClassName(error), stackTrace);
    } catch (...) {
        // The capital letter keeps thrown values outside std::exception apart from unknown
        // standard exceptions, which are named "exception".
        return SetNamedException("Exception", stackTrace);
    }
}

ErrorAnalyticsEvent& ErrorAnalyticsEvent::SetNamedException(std::string_view className,
                                                            std::optional<std::string_view> stackTrace) {
    SetSubEnvironment(className);
    std::string head;
    // A missing trace and an empty one both give an empty head, but only the missing one is
    // logged.
    if (stackTrace) {
        head = StackHead(*stackTrace);
    } else {
        engine::ConsoleLog::Error("exception.StackTrace is null!");
    }
    AddRAWEventParameter(AnalyticsConstants::StackHeadKey, std::move(head),
                         AnalyticsConstants::SPECIALDictionaryProject32Postfix, false);
    return *this;
}

ErrorAnalyticsEvent& ErrorAnalyticsEvent::SetDescription(std::string_view descr) {
    // The cut counts characters, not bytes: 500 two-byte characters pass whole as 1000 bytes.
    AddStringParameter(AnalyticsConstants::DescrKey, FirstCharacters(descr, AnalyticsConstants::MaxStringLength),
                       StringPostfixTypeLimit::LongString, false);
    return *this;
}

}  // namespace analytics
