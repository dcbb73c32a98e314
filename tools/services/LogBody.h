#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace services {

/// The header pairs of a remote log message, in the order they were sent.
using LogHeader = std::vector<std::pair<std::string, std::string>>;

/// A remote log message's body taken apart: the header pairs and the log text.
struct ParsedLogBody {
    /// The header's pairs, decoded from their JSON strings.
    LogHeader header;
    /// Everything after the header's blank line.
    std::string text;
};

/// The outcome of `ParseLogBody`: the parsed body, or the reason it does not match.
struct LogBodyParse {
    /// The parts, when the body matches.
    std::optional<ParsedLogBody> body;
    /// Why the body does not match (empty when it does).
    std::string error;
};

/// Reads a remote log message's body: UTF-8 text; "{", then per pair a JSON string key, ": ", a
/// JSON string value and "," with a line feed (no "," after the last pair), then "}", two line
/// feeds and the log text. A header without pairs is "{}". Anything else gives the reason.
LogBodyParse ParseLogBody(std::string_view body);

/// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view text) noexcept;

}  // namespace services
