/*
 * Turns a log body into one HTTP POST and its answer into a task that succeeds or fails. Text is
 * cleaned, made valid UTF-8 and cut before it joins the path that raw bytes take directly. Empty
 * arguments throw at the call, whereas an oversized body, a failure to build or register the
 * request and a bad status come back as failed tasks. The configuration is shared and read at each
 * send, except for the URL, which is fixed at construction.
 */
#include "remotelog/VantixHttpBackend.h"

#include "http/HttpUtils.h"

#include <fmt/format.h>

#include <utility>

#include "remotelog/StringLengthLimiter.h"
#include "remotelog/VantixException.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace remotelog {

namespace {

bool IsIllegal(char c) noexcept {
    // Where `char` is signed, bytes from 0x80 up would compare as negative and be dropped as
    // control characters; the cast keeps multi-byte UTF-8 intact.
    const auto byte = static_cast<unsigned char>(c);
    // Must stay in step with `IllegalSymbols`, which reports the same set to callers but is not
    // consulted here.
    return (byte < 0x20 && byte != '\n' && byte != '\r') || byte == 0x7F;
}

void CheckArguments(const std::string& project, bool emptyBody) {
    if (project.empty()) throw util::ArgumentException("Project name cannot be null or empty", "project");
    if (emptyBody) throw util::ArgumentException("Log body cannot be null or empty", "logBody");
}

}  // namespace

VantixHttpBackend::VantixHttpBackend(std::shared_ptr<const VantixConfig> config,
                                     std::shared_ptr<HttpManager> httpManager)
    : _config(std::move(config)), _httpManager(std::move(httpManager)) {
    if (!_config) throw util::ArgumentNullException("config");
    if (!_httpManager) throw util::ArgumentNullException("httpManager");
    // Already holds the "?", which is why `BuildRequestUri` can start every value with "&".
    _url = _config->VantixURI() + "?v=2";
}

std::vector<char32_t> VantixHttpBackend::GetDefaultFrobiddenSymbols() {
    return std::vector<char32_t>(IllegalSymbols.begin(), IllegalSymbols.end());
}

std::string VantixHttpBackend::RemoveIllegalSymbols(std::string_view text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (const char c : text) {
        if (!IsIllegal(c)) cleaned += c;
    }
    return cleaned;
}

tasks::IKiwoTask<> VantixHttpBackend::Send(const std::string& project, const std::string& logBody,
                                           const std::optional<std::string>& logType,
                                           const std::optional<std::string>& uid,
                                           const std::optional<std::string>& version) {
    CheckArguments(project, logBody.empty());
    // The illegal characters are all ASCII, so they never stand inside a multi-byte sequence.
    const std::string cleaned = VantixText::ToValidUtf8(RemoveIllegalSymbols(logBody));
    bool wasTrimmed = false;
    // The limit applies to the cleaned text, so removed characters don't use it up. Replacing has
    // to come first as well: U+FFFD takes three bytes, so one bad byte grows the text by two.
    std::vector<std::uint8_t> bytes = StringLengthLimiter::GetBytes(cleaned, _config->MaxLogSize(), wasTrimmed);
    if (wasTrimmed && _config->ThrowWhenLogTooLong()) return TooLong();
    return SendInternal(project, std::move(bytes), logType, uid, version);
}

tasks::IKiwoTask<> VantixHttpBackend::Send(const std::string& project, const std::vector<std::uint8_t>& logBody,
                                           const std::optional<std::string>& logType,
                                           const std::optional<std::string>& uid,
                                           const std::optional<std::string>& version) {
    CheckArguments(project, logBody.empty());
    return SendInternal(project, logBody, logType, uid, version);
}

tasks::IKiwoTask<> VantixHttpBackend::TooLong() const {
    // Reported through the task rather than thrown, so callers meet it where they handle delivery
    // errors.
    return tasks::KiwoTasksUtilities::GetTaskWithError(std::make_exception_ptr(
        LogTooLongException(fmt::format("Log message exceeds maximum length of {} bytes", _config->MaxLogSize()))));
}

tasks::IKiwoTask<> VantixHttpBackend::SendInternal(const std::string& project, std::vector<std::uint8_t> logBody,
                                                   const std::optional<std::string>& logType,
                                                   const std::optional<std::string>& uid,
                                                   const std::optional<std::string>& version) {
    const auto limit = static_cast<std::size_t>(_config->MaxLogSize());
    // This is the limit check for raw bytes; text arrives here already cut by `Send`. A body of
    // exactly `limit` bytes passes unchanged.
    if (logBody.size() > limit) {
        if (_config->ThrowWhenLogTooLong()) return TooLong();
        logBody.resize(limit);
    }
    tasks::IKiwoTask<std::shared_ptr<http::HttpResponse>> response;
    // Whatever building or registering the request throws becomes a failed task, so past the
    // argument checks a caller has one place to look for errors.
    try {
        auto request = std::make_shared<http::HttpRequest>(http::HttpMethod::Post(),
                                                           BuildRequestUri(project, logType, uid, version));
        request->Content.emplace(std::move(logBody), "text/plain");
        response = _httpManager->RegisterRequest(std::move(request), tasks::CancellationToken{});
    } catch (...) {
        return tasks::KiwoTasksUtilities::GetTaskWithError(std::current_exception());
    }
    // The lambda captures nothing, so it does not depend on this backend still existing when the
    // answer arrives.
    return response.Then([](const std::shared_ptr<http::HttpResponse>& answer) -> tasks::IKiwoTask<> {
        // A missing answer counts as status 0, which falls outside 200-299 and is reported as "0".
        const int status = answer ? answer->StatusCode : 0;
        if (status >= 200 && status <= 299) return tasks::KiwoTasksUtilities::CompletedTask();
        const std::string reason = answer && answer->ReasonPhrase ? *answer->ReasonPhrase : std::string();
        return tasks::KiwoTasksUtilities::GetTaskWithError(std::make_exception_ptr(VantixSendException(fmt::format(
            "Got unexpected status from server: response.statusCode == {} reason={}", StatusName(status), reason))));
    });
}

std::string VantixHttpBackend::BuildRequestUri(const std::string& project, const std::optional<std::string>& logType,
                                               const std::optional<std::string>& uid,
                                               const std::optional<std::string>& version) const {
    std::string uri = _url;
    // The null pointer marks "project", the one value that is not optional; the loop reads it from
    // the parameter instead. The array order is the order in the URL.
    const std::pair<std::string_view, const std::optional<std::string>*> values[] = {
        {"project", nullptr}, {"type", &logType}, {"uid", &uid}, {"version", &version}};
    for (const auto& [key, value] : values) {
        const std::string_view text = value ? (*value ? std::string_view(**value) : std::string_view()) : project;
        // Absent and empty values are treated alike and leave no key behind. Project "a b" with
        // type "crash" and nothing else gives "&project=a%20b&type=crash" after the base URL.
        if (text.empty()) continue;
        uri += '&';
        uri += key;
        uri += '=';
        uri += PercentEncode(text);
    }
    return uri;
}

std::string VantixHttpBackend::PercentEncode(std::string_view value) {
    return http::HttpUtils::EscapeDataString(value);
}

std::string VantixHttpBackend::StatusName(int statusCode) { return http::HttpUtils::StatusCodeName(statusCode); }

}  // namespace remotelog
