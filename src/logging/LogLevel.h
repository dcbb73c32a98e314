#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace logging {

/// How much a log message matters, from debugging detail to an error object.
enum class LogLevel : int { Undefined = 0, Debug = 1, Info = 2, Warning = 3, Error = 4, Exception = 5 };

/// The member name of `level` ("Warning"), or its number for a value that names no member.
std::string LogLevelName(LogLevel level);

/// A level from a member name or a number (any number, as `LogLevelName` writes it); nothing
/// when `text` is neither.
std::optional<LogLevel> ParseLogLevel(std::string_view text);

}  // namespace logging
