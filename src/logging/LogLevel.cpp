/*
 * Converts log levels to text and back, with plain numbers for values that have no name.
 */
#include "logging/LogLevel.h"

#include <charconv>

namespace logging {

namespace {
// Each position is the enum's number, so both must change together.
constexpr std::string_view Names[] = {"Undefined", "Debug", "Info", "Warning", "Error", "Exception"};
}

std::string LogLevelName(LogLevel level) {
    const int value = static_cast<int>(level);
    if (value >= 0 && value < static_cast<int>(std::size(Names))) return std::string(Names[value]);
    return std::to_string(value);
}

std::optional<LogLevel> ParseLogLevel(std::string_view text) {
    for (std::size_t i = 0; i < std::size(Names); ++i) {
        if (text == Names[i]) return static_cast<LogLevel>(i);
    }
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    // Parsing stops at the first character that does not fit, so "3x" is refused here while "3"
    // gives Warning.
    if (text.empty() || error != std::errc() || last != end) return std::nullopt;
    return static_cast<LogLevel>(value);
}

}  // namespace logging
