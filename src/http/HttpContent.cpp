/*
 * Builds message bodies from raw bytes or text, and parses the media type from the stored header
 * at each call, so later header changes are seen.
 */
#include "http/HttpContent.h"

namespace http {

HttpContent::HttpContent(std::vector<std::uint8_t> bytes, std::optional<std::string> contentType)
    : _bytes(std::move(bytes)) {
    if (contentType) _headers.TryAddWithoutValidation("Content-Type", std::move(*contentType));
}

HttpContent HttpContent::FromText(std::string_view text, std::string_view mediaType) {
    // The characters are copied as they are, so `text` must already be UTF-8.
    HttpContent content(std::vector<std::uint8_t>(text.begin(), text.end()),
                        std::string(mediaType) + "; charset=utf-8");
    content._isText = true;
    return content;
}

std::optional<MediaTypeHeaderValue> HttpContent::ContentType() const {
    const auto text = _headers.FirstValue("Content-Type");
    if (!text) return std::nullopt;
    return MediaTypeHeaderValue::Parse(*text);
}

}  // namespace http
