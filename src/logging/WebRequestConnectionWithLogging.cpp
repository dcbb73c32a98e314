/*
 * Decorates a connection with logging: requests and cancellations go to the wrapped connection,
 * and `HttpLogger` is given the request and the response task.
 */
#include "logging/WebRequestConnectionWithLogging.h"

#include "http/WebRequestConnection.h"
#include "logging/HttpLogger.h"

namespace logging {

WebRequestConnectionWithLogging::WebRequestConnectionWithLogging()
    : WebRequestConnectionWithLogging(nullptr, nullptr) {}

// Replaces null arguments with defaults, so both members are set for the other methods, which
// dereference them unchecked.
WebRequestConnectionWithLogging::WebRequestConnectionWithLogging(std::shared_ptr<const HttpLoggerSettings> logSettings,
                                                                 std::shared_ptr<Connection> existingConnection)
    : _logSettings(logSettings ? std::move(logSettings) : std::make_shared<const HttpLoggerSettings>()),
      _httpConnection(existingConnection ? std::move(existingConnection)
                                         : std::make_shared<http::WebRequestConnection>()) {}

tasks::IKiwoTask<http::HttpResponsePtr> WebRequestConnectionWithLogging::RegisterRequest(
    http::HttpRequestPtr request, tasks::CancellationToken token) {
    // `request` is passed on without a move because it is dereferenced for logging below. If this
    // call throws, nothing is logged.
    auto task = _httpConnection->RegisterRequest(request, std::move(token));
    HttpLogger::LogRequest(*request);
    HttpLogger::LogResponse(task, _logSettings->ShouldSuppressBodyPredicate, _logSettings->MaxResponseLength,
                            std::nullopt);
    return task;
}

void WebRequestConnectionWithLogging::CancelAllRequests() { _httpConnection->CancelAllRequests(); }

}  // namespace logging
