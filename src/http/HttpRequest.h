#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "http/HttpContent.h"
#include "http/HttpHeaders.h"

namespace http {

/// An HTTP method, sent by its name.
class HttpMethod {
public:
    explicit HttpMethod(std::string method) : _method(std::move(method)) {}

    static HttpMethod Get() { return HttpMethod("GET"); }
    static HttpMethod Post() { return HttpMethod("POST"); }
    static HttpMethod Put() { return HttpMethod("PUT"); }
    static HttpMethod Delete() { return HttpMethod("DELETE"); }
    static HttpMethod Head() { return HttpMethod("HEAD"); }

    /// The method's name ("GET").
    const std::string& Method() const noexcept { return _method; }
    friend bool operator==(const HttpMethod& a, const HttpMethod& b) noexcept { return a._method == b._method; }

private:
    std::string _method;
};

/// A request message: method, absolute URI, headers and an optional body.
struct HttpRequest {
    HttpRequest(HttpMethod method, std::string requestUri)
        : Method(std::move(method)), RequestUri(std::move(requestUri)) {}

    /// The method, sent by name.
    HttpMethod Method;
    /// The absolute URI of the target.
    std::string RequestUri;
    /// The request headers; each is sent with its first value.
    HttpHeaders Headers{HttpHeadersKind::Request};
    /// The body, if any.
    std::optional<HttpContent> Content;
};

using HttpRequestPtr = std::shared_ptr<HttpRequest>;

}  // namespace http
