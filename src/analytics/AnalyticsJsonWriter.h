#pragma once

#include <string>
#include <string_view>

#include "analytics/AnalyticsEventParameters.h"

namespace analytics {

/// Writes events in their wire form: one compact JSON object (no whitespace) with one member per
/// parameter, in order, named by key and postfix. Strings are JSON strings, integers JSON numbers
/// and arrays JSON arrays of them.
///
/// Written for the event path: it appends to the caller's buffer and allocates nothing else.
/// Strings are escaped as JSON requires: the quote and the backslash, and every control
/// character below U+0020 (backspace, form feed, line feed, carriage return and tab by their
/// short escapes, the others as \u00XX). Text that is not valid UTF-8 does not stop the write:
/// each byte that does not start a well-formed sequence (stray continuation bytes, truncated or
/// overlong sequences, surrogates, code points past U+10FFFF) is written as U+FFFD, so what is
/// written is always valid UTF-8 and valid JSON.
class AnalyticsJsonWriter {
public:
    /// Appends the object of `parameters` to `out`. A member name that comes twice (one key plus
    /// its postfix spelling another key plus its postfix) raises `util::ArgumentException`
    /// naming "evt"; `out` may then hold part of the object.
    static void AppendEvent(std::string& out, const AnalyticsEventParameters& parameters);

    /// Appends `text` to `out` as a JSON string, quotes included.
    static void AppendString(std::string& out, std::string_view text);
};

}  // namespace analytics
