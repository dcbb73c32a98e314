#pragma once

#include <memory>
#include <optional>
#include <string>

#include "http/HttpContent.h"
#include "http/HttpHeaders.h"
#include "http/HttpRequest.h"

namespace http {

/// A response message as the connection fills it.
struct HttpResponse {
    /// The HTTP status code; 0 when no HTTP response was received.
    int StatusCode = 0;
    /// What went wrong with the request; none when nothing was reported.
    std::optional<std::string> ReasonPhrase;
    /// The request that produced this response.
    HttpRequestPtr RequestMessage;
    /// The body received, if any.
    std::optional<HttpContent> Content;
    /// The response headers other than the content headers (those are in `Content`).
    HttpHeaders Headers{HttpHeadersKind::Response};

    /// Whether the status code is from 200 to 299.
    bool IsSuccessStatusCode() const noexcept { return StatusCode >= 200 && StatusCode <= 299; }
};

using HttpResponsePtr = std::shared_ptr<HttpResponse>;

}  // namespace http
