/*
 * Takes a remote log message apart in one forward pass. ParseLogBody first checks the whole body
 * as UTF-8, then walks the header with a byte position that ReadJsonString and Take move only when
 * they succeed, so an error can name the byte where reading stopped. The parts are gathered in a
 * local value and handed over only once the whole body matches.
 */
#include "services/LogBody.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <cstddef>

namespace services {

namespace {

/// Reads one JSON string at `at` and moves `at` past it; the reason in `error` when there is none.
std::optional<std::string> ReadJsonString(std::string_view body, std::size_t& at, const char* what,
                                          std::string& error) {
    if (at >= body.size() || body[at] != '"') {
        error = fmt::format("header: a JSON string {} was expected at byte {}", what, at);
        return std::nullopt;
    }
    // Looks for the closing quote, stepping two bytes over a backslash and the byte after it, so
    // an escaped quote does not end the string. A backslash as the last byte takes end past the
    // body, which the check after the loop catches.
    std::size_t end = at + 1;
    while (end < body.size() && body[end] != '"') end += body[end] == '\\' ? 2 : 1;
    if (end >= body.size()) {
        error = fmt::format("header: the {} at byte {} has no closing quote", what, at);
        return std::nullopt;
    }
    // Both quotes stay in the token because the JSON parser needs them to see a string. It decodes
    // the escapes and refuses raw control characters such as a line feed.
    const std::string_view token = body.substr(at, end + 1 - at);
    try {
        std::string value = nlohmann::json::parse(token).get<std::string>();
        at = end + 1;
        return value;
    } catch (const nlohmann::json::exception&) {
        error = fmt::format("header: the {} at byte {} is not a valid JSON string", what, at);
        return std::nullopt;
    }
}

// at must not be past the end, or substr throws; exactly at the end it gives an empty view and so
// a plain mismatch.
bool Take(std::string_view body, std::size_t& at, std::string_view expected) {
    if (body.substr(at, expected.size()) != expected) return false;
    at += expected.size();
    return true;
}

}  // namespace

bool IsValidUtf8(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
            return false;
        }
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds its low six bits: E2 82 AC gives 0x2, then 0x82, then
            // 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // The smallest code that needs this length. C0 80 decodes to 0, which is below 0x80, so it
        // is refused as overlong.
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

LogBodyParse ParseLogBody(std::string_view body) {
    LogBodyParse result;
    if (!IsValidUtf8(body)) {
        result.error = "the body is not valid UTF-8";
        return result;
    }
    std::size_t at = 0;
    if (!Take(body, at, "{")) {
        result.error = "header: the body must begin with '{'";
        return result;
    }
    ParsedLogBody parsed;
    if (!Take(body, at, "}")) {
        while (true) {
            auto key = ReadJsonString(body, at, "key", result.error);
            if (!key) return result;
            if (!Take(body, at, ": ")) {
                result.error = fmt::format("header: ': ' was expected after the key at byte {}", at);
                return result;
            }
            auto value = ReadJsonString(body, at, "value", result.error);
            if (!value) return result;
            parsed.header.emplace_back(std::move(*key), std::move(*value));
            // After a comma and line feed the loop expects another key, so a trailing comma before
            // the closing brace is an error.
            if (Take(body, at, ",\n")) continue;
            if (Take(body, at, "\n}")) break;
            result.error =
                fmt::format("header: ',' and a line feed, or a line feed and '}}', were expected at byte {}", at);
            return result;
        }
    }
    if (!Take(body, at, "\n\n")) {
        result.error = "header: '}' must be followed by two line feeds";
        return result;
    }
    parsed.text = std::string(body.substr(at));
    result.body = std::move(parsed);
    return result;
}

}  // namespace services
