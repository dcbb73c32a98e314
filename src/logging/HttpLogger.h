#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "tasks/IKiwoTask.h"

namespace logging {

/// Writes HTTP requests and responses to the log manager, each as one Info record of the tag
/// `LOG_TAG`.
class HttpLogger {
public:
    /// The tag of every HTTP record.
    static constexpr std::string_view LOG_TAG = "www►";
    static constexpr std::int32_t MAX_MESSAGE_LENGTH = std::numeric_limits<std::int32_t>::max();

    /// "<absolute URI> <method>: <content as text>" (nothing after the colon without content).
    static void LogRequest(const http::HttpRequest& request);

    /// Logs the response once the task resolves; nothing for a rejected task.
    static void LogResponse(const tasks::IKiwoTask<http::HttpResponsePtr>& responseTask, bool shouldSuppressBody,
                            std::int32_t maxResponseLength = MAX_MESSAGE_LENGTH,
                            std::optional<std::string> overrideRequestUri = std::nullopt);

    /// The same, asking `shouldSuppressBody` (when set) with the response.
    static void LogResponse(const tasks::IKiwoTask<http::HttpResponsePtr>& responseTask,
                            std::function<bool(const http::HttpResponse&)> shouldSuppressBody,
                            std::int32_t maxResponseLength = MAX_MESSAGE_LENGTH,
                            std::optional<std::string> overrideRequestUri = std::nullopt);

    /// Logs "<URI> <body>" at once: the URI is `overrideRequestUri`, else the request's, else
    /// empty; the body "ERROR: <error>" for a failure, "DATA(Empty. Length=0)", "DATA(binary)",
    /// "DATA(Log suppressed. Length=<characters>)" when suppressed or longer than
    /// `maxResponseLength`, else "DATA : " and the text without line feeds and runs of white space.
    static void LogResponse(const http::HttpResponse& response, bool shouldSuppressBody,
                            std::int32_t maxResponseLength = MAX_MESSAGE_LENGTH,
                            const std::optional<std::string>& overrideRequestUri = std::nullopt);

private:
    static void SendLog(const std::string& message);
};

}  // namespace logging
