#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/Clock.h"
#include "logging/LogLevel.h"

namespace logging {

/// A text that is not a log line; may carry the error that made it fail.
class LogFormatException : public std::runtime_error {
public:
    explicit LogFormatException(const std::string& message, std::exception_ptr inner = nullptr)
        : std::runtime_error(message), _inner(std::move(inner)) {}
    /// The error behind this one, or null.
    const std::exception_ptr& InnerException() const noexcept { return _inner; }

private:
    std::exception_ptr _inner;
};

/// How many UTF-16 units the UTF-8 text `text` takes: the "characters" of log sizes and lengths.
std::size_t CharacterCount(std::string_view text) noexcept;

/// One logged message with the time it was logged.
struct LogRecord {
    static constexpr int _charSize = 2;
    static constexpr int _intSize = 4;
    static constexpr int _longSize = 8;

    /// Unix seconds.
    std::int64_t Time = 0;
    std::string Tag;
    LogLevel Level = LogLevel::Undefined;
    std::string Message;
    /// Estimated memory size: 8 + 2 × (characters of message and tag) + 2 × 4.
    std::int32_t Size = 0;

    /// Time 0, empty texts, `Undefined`, size 0.
    LogRecord() = default;

    /// A record with its size estimate.
    LogRecord(std::int64_t time, std::string tag, LogLevel level, std::string message);

    /// Parses a log line as `ToLogLine` writes it; `Message` is everything after the header
    /// (with the line's final line feed) and `Size` stays 0. Raises `LogFormatException`.
    explicit LogRecord(std::string_view logLine);

    /// "[time] [tag] [level] message\n", the time in local time with its UTC offset.
    static std::string ToLogLine(const engine::LocalDateTime& dateTime, std::string_view tag, LogLevel level,
                                 std::string_view message);

    /// The same with a time in Unix seconds, written as UTC.
    static std::string ToLogLine(std::int64_t unixSeconds, std::string_view tag, LogLevel level,
                                 std::string_view message);

    /// The record's log line.
    std::string ToString() const { return ToLogLine(Time, Tag, Level, Message); }

    /// The pattern of a line's header, with the groups time, tag and level.
    static const std::string& HeaderExpression();
};

}  // namespace logging
