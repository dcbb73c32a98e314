/*
 * Turns log messages into one-line texts and parses such lines back into records. Both `ToLogLine`
 * overloads go through `FormatDateTime` and `LogLine`; the parsing constructor runs the reverse
 * path, where `MatchHeader` splits off the three bracketed groups and `ParseDateTime` turns the
 * first into Unix seconds. The writer and the reader must agree on the layout byte for byte, so a
 * change to one needs the same change in the other. The only state shared between calls is the
 * per-thread time text cached in `FormatDateTime`.
 */
#include "logging/LogRecord.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <optional>

namespace logging {

namespace {

// The header of a line, groups in order: time, tag, level (what `MatchHeader` reads).
const std::string HeaderPattern = R"(^\[([^\]]+)\] \[([^\]]+)\] \[([^\]]+)\] )";

// "YYYY-MM-DD HH:MM:SS +HH:MM": the wall-clock time at `offset` from UTC, with that offset.
// Lines come many a second: the text of the last second is kept (one per thread).
std::string FormatDateTime(std::chrono::sys_seconds utc, std::chrono::minutes offset) {
    using namespace std::chrono;
    thread_local sys_seconds lastUtc{seconds(-1)};
    thread_local minutes lastOffset{0};
    thread_local std::string lastText;
    // The check for an empty text makes the first call on a thread format its time even when its
    // arguments equal the initial key of -1 seconds and offset 0.
    if (utc == lastUtc && offset == lastOffset && !lastText.empty()) return lastText;
    const auto local = utc + offset;
    const auto day = floor<days>(local);
    const year_month_day date(day);
    const hh_mm_ss<seconds> time(local - day);
    // The sign is written separately, so the division works on the absolute value: an offset of
    // -90 minutes gives '-', 90 / 60 = 1 and 90 % 60 = 30, hence "-01:30".
    const auto offsetMinutes = offset.count() < 0 ? -offset.count() : offset.count();
    lastText = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} {}{:02}:{:02}", static_cast<int>(date.year()),
                           static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                           time.hours().count(), time.minutes().count(), time.seconds().count(),
                           offset.count() < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
    // The key changes only after the new text exists, so if formatting throws, the old key and old
    // text still belong together.
    lastUtc = utc;
    lastOffset = offset;
    return lastText;
}

// Reads the digits of `text` from `at`, exactly `width` of them.
bool ReadNumber(std::string_view text, std::size_t& at, std::size_t width, int& value) {
    if (at + width > text.size()) return false;
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    // The result needs no check: the loop has proved that all characters are digits, and the
    // widths used here, 2 and 4, fit an int.
    std::from_chars(text.data() + at, text.data() + at + width, value);
    at += width;
    return true;
}

bool ReadChar(std::string_view text, std::size_t& at, char expected) {
    if (at >= text.size() || text[at] != expected) return false;
    ++at;
    return true;
}

// The Unix seconds of a time written by `FormatDateTime`; raises std::invalid_argument.
std::int64_t ParseDateTime(std::string_view text) {
    using namespace std::chrono;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, oh = 0, om = 0;
    std::size_t at = 0;
    // `at` moves forward only when a piece matches, and `&&` stops at the first mismatch, so each
    // reader starts right after the previous piece.
    bool ok = ReadNumber(text, at, 4, y) && ReadChar(text, at, '-') && ReadNumber(text, at, 2, mo) &&
              ReadChar(text, at, '-') && ReadNumber(text, at, 2, d) && ReadChar(text, at, ' ') &&
              ReadNumber(text, at, 2, h) && ReadChar(text, at, ':') && ReadNumber(text, at, 2, mi) &&
              ReadChar(text, at, ':') && ReadNumber(text, at, 2, s) && ReadChar(text, at, ' ');
    char sign = 0;
    if (ok && at < text.size() && (text[at] == '+' || text[at] == '-')) sign = text[at++];
    // Requiring `at` to reach the end rejects text that has anything after the offset.
    ok = ok && sign != 0 && ReadNumber(text, at, 2, oh) && ReadChar(text, at, ':') && ReadNumber(text, at, 2, om) &&
         at == text.size();
    // `date.ok()` below catches days the month lacks, such as 2023-02-30, which the digit checks
    // let through.
    const year_month_day date{year(y), month(static_cast<unsigned>(mo)), day(static_cast<unsigned>(d))};
    if (!ok || !date.ok() || h > 23 || mi > 59 || s > 59 || oh > 23 || om > 59) {
        throw std::invalid_argument("not a date and time of the form YYYY-MM-DD HH:MM:SS +HH:MM");
    }
    const minutes offset = (sign == '-' ? -1 : 1) * (hours(oh) + minutes(om));
    const auto local = sys_days(date) + hours(h) + minutes(mi) + seconds(s);
    // The written time is ahead of UTC by the offset, so the offset is subtracted: "2024-01-01
    // 01:30:00 +02:00" becomes 23:30:00 UTC on 2023-12-31.
    return duration_cast<seconds>((local - offset).time_since_epoch()).count();
}

// The header of a line as `HeaderPattern` reads it: the time, tag and level groups and where the
// message starts.
struct Header {
    std::array<std::string_view, 3> groups;
    std::size_t end = 0;
};

// Scans by hand for three non-empty "[...] " groups. For "[a] [b] [c] x" the closing brackets are
// at 2, 6 and 10, so `end` is 12, the index of 'x'. A group ends at its first ']', so a tag
// containing that character does not match. The groups are views into `line` and are valid only as
// long as its text.
std::optional<Header> MatchHeader(std::string_view line) {
    Header header;
    std::size_t at = 0;
    for (auto& group : header.groups) {
        if (at >= line.size() || line[at] != '[') return std::nullopt;
        const std::size_t close = line.find(']', at + 1);
        if (close == std::string_view::npos || close == at + 1) return std::nullopt;
        if (close + 1 >= line.size() || line[close + 1] != ' ') return std::nullopt;
        group = line.substr(at + 1, close - at - 1);
        at = close + 2;
    }
    header.end = at;
    return header;
}

std::string LogLine(const std::string& time, std::string_view tag, LogLevel level, std::string_view message) {
    const std::string levelName = LogLevelName(level);
    std::string line;
    // The 10 counts the fixed characters: "[" is 1, "] [" twice is 6, "] " is 2 and the line feed
    // is 1.
    line.reserve(time.size() + tag.size() + levelName.size() + message.size() + 10);
    line.append("[").append(time).append("] [").append(tag).append("] [").append(levelName).append("] ");
    line.append(message).append("\n");
    return line;
}

}  // namespace

std::size_t CharacterCount(std::string_view text) noexcept {
    std::size_t count = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) count += 1;  // a lead byte starts a character
        if ((byte & 0xF8) == 0xF0) count += 1;  // beyond the first plane: two UTF-16 units
    }
    return count;
}

LogRecord::LogRecord(std::int64_t time, std::string tag, LogLevel level, std::string message)
    : Time(time), Tag(std::move(tag)), Level(level), Message(std::move(message)) {
    // Reads the members, because the parameters of the same meaning have been moved from. Tag
    // "Net" with message "hello" gives 8 + 2 * 8 + 2 * 4 = 32.
    Size = static_cast<std::int32_t>(
        _longSize + _charSize * static_cast<std::int64_t>(CharacterCount(Message) + CharacterCount(Tag)) +
        2 * _intSize);
}

LogRecord::LogRecord(std::string_view logLine) {
    // Every group of the header is required, so a header that matches has all three.
    const auto header = MatchHeader(logLine);
    if (!header) throw LogFormatException(fmt::format("Can't parse log line: {}", logLine));
    const auto [time, tag, levelText] = header->groups;
    try {
        Time = ParseDateTime(time);
    } catch (...) {
        throw LogFormatException(fmt::format("Can't parse {} as DateTime", time), std::current_exception());
    }
    Tag = std::string(tag);
    const auto level = ParseLogLevel(levelText);
    if (!level) {
        // Nothing was thrown here, so an inner error is made by hand; a bad level then carries a
        // cause just as a bad time does.
        const auto inner = std::make_exception_ptr(std::invalid_argument("not a level name or number"));
        throw LogFormatException(fmt::format("Can't parse {} as LogLevel", levelText), inner);
    }
    Level = *level;
    Message = std::string(logLine.substr(header->end));
}

std::string LogRecord::ToLogLine(const engine::LocalDateTime& dateTime, std::string_view tag, LogLevel level,
                                 std::string_view message) {
    // `floor` rounds toward the past even before 1970, where a plain cast would round toward zero:
    // -0.5 s becomes -1, not 0.
    const auto utc = std::chrono::floor<std::chrono::seconds>(dateTime.Utc);
    return LogLine(FormatDateTime(utc, dateTime.UtcOffset), tag, level, message);
}

std::string LogRecord::ToLogLine(std::int64_t unixSeconds, std::string_view tag, LogLevel level,
                                 std::string_view message) {
    const std::chrono::sys_seconds utc{std::chrono::seconds(unixSeconds)};
    return LogLine(FormatDateTime(utc, std::chrono::minutes(0)), tag, level, message);
}

// `MatchHeader` does not use this pattern, so the two have to be changed together.
const std::string& LogRecord::HeaderExpression() { return HeaderPattern; }

}  // namespace logging
