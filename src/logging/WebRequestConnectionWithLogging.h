#pragma once

#include <memory>

#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "http/IRequestResponseManager.h"
#include "logging/HttpLoggerSettings.h"

namespace logging {

/// A connection that logs every request it sends and every response it receives (through
/// `HttpLogger`), passing both on unchanged.
class WebRequestConnectionWithLogging final
    : public http::IRequestResponseManager<http::HttpRequest, http::HttpResponse> {
public:
    using Connection = http::IRequestResponseManager<http::HttpRequest, http::HttpResponse>;

    /// Default settings around a new `WebRequestConnection`.
    WebRequestConnectionWithLogging();
    /// Absent settings: the defaults; an absent connection: a new `WebRequestConnection`.
    WebRequestConnectionWithLogging(std::shared_ptr<const HttpLoggerSettings> logSettings,
                                    std::shared_ptr<Connection> existingConnection);

    /// Sends through the decorated connection, then logs the request and, once it resolves, the
    /// response; the decorated connection's task is returned unchanged.
    tasks::IKiwoTask<http::HttpResponsePtr> RegisterRequest(http::HttpRequestPtr request,
                                                            tasks::CancellationToken token) override;
    void CancelAllRequests() override;

private:
    std::shared_ptr<const HttpLoggerSettings> _logSettings;
    std::shared_ptr<Connection> _httpConnection;
};

}  // namespace logging
