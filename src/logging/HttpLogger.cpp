/*
 * Formats HTTP traffic as single log records. The overloads that take a task only attach a
 * continuation, which ends in the overload taking a response; that one picks the URI, lets
 * BodyText choose how much of the body to show, and hands the line to SendLog.
 */
#include "logging/HttpLogger.h"

#include <fmt/format.h>

#include <algorithm>

#include "http/HttpUtils.h"
#include "logging/LogManager.h"
#include "logging/LogRecord.h"

namespace logging {

namespace {
// Compares bytes with fixed ASCII characters, so no locale matters and the bytes of multi-byte
// UTF-8 characters are never taken for space.
bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// `text` without the matches of "\n|\s{2,}" (a line feed, or a run of two or more white-space
// characters), found left to right as a regular expression finds them.
std::string WithoutLineBreaks(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        // A line feed is taken alone before runs are looked at, which decides what remains: "a\n
        // b" becomes "a b", as the single space left is no run, while "a \nb" becomes "ab".
        if (text[i] == '\n') {
            ++i;
            continue;
        }
        std::size_t run = i;
        while (run < text.size() && IsSpace(text[run])) ++run;
        if (run - i >= 2) {
            i = run;
            continue;
        }
        kept += text[i++];
    }
    return kept;
}

std::string BodyText(const http::HttpResponse& response, bool suppress, std::int32_t maxResponseLength) {
    // Failures come first, so their error text is logged even when the body is to be suppressed.
    if (!response.IsSuccessStatusCode()) {
        return "ERROR: " + http::HttpUtils::HttpErrorMessage(response).value_or("");
    }
    if (!response.Content) return "DATA(Empty. Length=0)";
    if (http::HttpUtils::HasByteContent(&response)) return "DATA(binary)";
    const std::string text = http::HttpUtils::ContentAsText(*response.Content);
    if (text.empty()) return "DATA(Empty. Length=0)";
    const std::size_t length = CharacterCount(text);
    // A negative limit counts as 0, which suppresses every text that is not empty; cast directly,
    // it would become a huge limit. With a limit of 10, a length of 10 is still logged and 11 is
    // not.
    if (suppress || length > static_cast<std::size_t>(std::max<std::int32_t>(maxResponseLength, 0))) {
        return fmt::format("DATA(Log suppressed. Length={})", length);
    }
    return "DATA : " + WithoutLineBreaks(text);
}
}  // namespace

void HttpLogger::LogRequest(const http::HttpRequest& request) {
    const std::string content = request.Content ? http::HttpUtils::ContentAsText(*request.Content) : std::string();
    SendLog(fmt::format("{} {}: {}", request.RequestUri, request.Method.Method(), content));
}

void HttpLogger::LogResponse(const tasks::IKiwoTask<http::HttpResponsePtr>& responseTask, bool shouldSuppressBody,
                             std::int32_t maxResponseLength, std::optional<std::string> overrideRequestUri) {
    // Captures by value, since the response may arrive after this call has returned and its
    // parameters are gone.
    responseTask.ThenResult([=](const http::HttpResponsePtr& response) {
        if (response) LogResponse(*response, shouldSuppressBody, maxResponseLength, overrideRequestUri);
    });
}

void HttpLogger::LogResponse(const tasks::IKiwoTask<http::HttpResponsePtr>& responseTask,
                             std::function<bool(const http::HttpResponse&)> shouldSuppressBody,
                             std::int32_t maxResponseLength, std::optional<std::string> overrideRequestUri) {
    responseTask.ThenResult([=](const http::HttpResponsePtr& response) {
        if (!response) return;
        // An empty predicate means no suppression; calling it would throw std::bad_function_call.
        // A set one is also asked about failed responses, though BodyText ignores its answer for
        // those.
        const bool suppress = shouldSuppressBody && shouldSuppressBody(*response);
        LogResponse(*response, suppress, maxResponseLength, overrideRequestUri);
    });
}

void HttpLogger::LogResponse(const http::HttpResponse& response, bool shouldSuppressBody,
                             std::int32_t maxResponseLength, const std::optional<std::string>& overrideRequestUri) {
    std::string uri;
    if (overrideRequestUri) {
        uri = *overrideRequestUri;
    } else if (response.RequestMessage) {
        uri = response.RequestMessage->RequestUri;
    }
    // Without an override or a request message the URI is empty and the record starts with the
    // space.
    SendLog(uri + " " + BodyText(response, shouldSuppressBody, maxResponseLength));
}

void HttpLogger::SendLog(const std::string& message) {
    LogManager::Instance().Log(std::string(LOG_TAG), LogLevel::Info, message);
}

}  // namespace logging
