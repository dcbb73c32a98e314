#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/HttpHeaders.h"

namespace http {

/// The body of a message: its bytes and its content headers (Content-Type among them).
class HttpContent {
public:
    /// A body of raw bytes; with `contentType`, its Content-Type header holds that text.
    explicit HttpContent(std::vector<std::uint8_t> bytes, std::optional<std::string> contentType = std::nullopt);

    /// A body made from text, encoded as UTF-8, with the Content-Type "<mediaType>; charset=utf-8".
    static HttpContent FromText(std::string_view text, std::string_view mediaType = "text/plain");

    /// The bytes of the body.
    const std::vector<std::uint8_t>& Bytes() const noexcept { return _bytes; }
    /// The content headers.
    HttpHeaders& Headers() noexcept { return _headers; }
    const HttpHeaders& Headers() const noexcept { return _headers; }
    /// The parsed Content-Type header; none when absent or holding no media type.
    std::optional<MediaTypeHeaderValue> ContentType() const;
    /// Whether the body was made from text (`FromText`).
    bool IsTextContent() const noexcept { return _isText; }

private:
    std::vector<std::uint8_t> _bytes;
    HttpHeaders _headers{HttpHeadersKind::Content};
    bool _isText = false;
};

}  // namespace http
