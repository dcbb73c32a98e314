/*
 * Holds the conversions that JSON reading and writing share: lenient booleans, floats, integer map
 * keys, date-times, and parsing and dumping of whole documents. Input that cannot be read raises
 * `JsonReadException`, except in `ParseMapKey`, which returns nothing. Date-times are handled in
 * ticks of 100 nanoseconds, seven decimal places of a second, in both directions.
 */
#include "config/JsonConventions.h"

#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

namespace config {

namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
constexpr std::int64_t TicksPerSecond = 10'000'000;

/// Reads exactly `count` decimal digits at `position`, moving past them.
std::optional<int> Digits(std::string_view text, std::size_t& position, std::size_t count) {
    // On failure the position stays where it was, because it moves only after all digits have been
    // read.
    if (position + count > text.size()) return std::nullopt;
    int number = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[position + i];
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    position += count;
    return number;
}

// Moves on only when the character matches, so it serves both for required separators and for
// testing optional parts.
bool Expect(std::string_view text, std::size_t& position, char c) {
    if (position >= text.size() || text[position] != c) return false;
    ++position;
    return true;
}

[[noreturn]] void ThrowNotDateTime(std::string_view text) {
    throw JsonReadException("'" + std::string(text) + "' is no ISO 8601 date-time");
}

}  // namespace

bool BoolConverter::ReadJson(const Json* value) {
    if (value == nullptr) return false;
    switch (value->type()) {
        case Json::value_t::boolean:
            return value->get<bool>();
        case Json::value_t::string:
            // Only the exact text "1" counts as true; the string "true" reads as false. Numbers
            // follow the same rule: 1 is true, 2 is false.
            return value->get_ref<const std::string&>() == "1";
        case Json::value_t::number_integer:
            return value->get<std::int64_t>() == 1;
        case Json::value_t::number_unsigned:
            return value->get<std::uint64_t>() == 1;
        case Json::value_t::number_float:
            return value->get<double>() == 1.0;
        case Json::value_t::null:
        case Json::value_t::discarded:
            return false;
        default:
            detail::ThrowExpected("a boolean", *value);
    }
}

namespace detail {

void ThrowExpected(std::string_view what, const Json& value) {
    throw JsonReadException(fmt::format("expected {}, got {}", what, value.type_name()));
}

double ShortestDouble(float value) {
    char buffer[64];
    // Widening 0.1f directly would give 0.10000000149011612. Going through the shortest text that
    // identifies the float gives the double 0.1 instead. `to_chars` writes no terminator, which
    // `strtod` needs, so one is added.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    *result.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

std::optional<std::int32_t> ParseMapKey(std::string_view name) {
    std::int32_t key = 0;
    const char* end = name.data() + name.size();
    const auto result = std::from_chars(name.data(), end, key);
    // The whole name must be a number: "-5" is accepted, while "5a", "+5", " 5" and values beyond
    // 32 bits are not. "05" and "5" give the same key.
    if (name.empty() || result.ec != std::errc{} || result.ptr != end) return std::nullopt;
    return key;
}

}  // namespace detail

void JsonCodec<engine::LocalDateTime>::Read(const Json& value, engine::LocalDateTime& out) {
    if (!value.is_string()) detail::ThrowExpected("a date-time string", value);
    out = Parse(value.get_ref<const std::string&>());
}

std::string JsonCodec<engine::LocalDateTime>::Format(const engine::LocalDateTime& value) {
    using namespace std::chrono;
    const auto local = value.Local().time_since_epoch();
    const auto ticks = floor<Ticks>(local);
    // Rounding down, not toward zero, keeps times before 1970 right: one tick before the epoch
    // falls on day -1 with a positive time of day, 23:59:59.9999999.
    const auto day = floor<days>(ticks);
    const year_month_day date{sys_days{day}};
    const int year = static_cast<int>(date.year());
    const std::int64_t ofDay = (ticks - day).count();
    const std::int64_t seconds = ofDay / TicksPerSecond;
    std::int64_t fraction = ofDay % TicksPerSecond;

    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", year, static_cast<unsigned>(date.month()),
                                   static_cast<unsigned>(date.day()), seconds / 3600, seconds / 60 % 60, seconds % 60);
    if (fraction != 0) {
        // Trailing zeros are dropped while the width keeps the leading ones: 50000 ticks shrink to
        // 5 with 3 digits left, written ".005".
        int digits = 7;
        while (fraction % 10 == 0) {
            fraction /= 10;
            --digits;
        }
        text += fmt::format(".{:0{}}", fraction, digits);
    }
    const auto offset = value.UtcOffset.count();
    // The sign is split off first because division and remainder would each carry it: -90 minutes
    // is written "-01:30".
    const auto magnitude = offset < 0 ? -offset : offset;
    text += fmt::format("{}{:02}:{:02}", offset < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

engine::LocalDateTime JsonCodec<engine::LocalDateTime>::Parse(std::string_view text) {
    using namespace std::chrono;
    std::size_t at = 0;
    const auto year = Digits(text, at, 4);
    if (!year || !Expect(text, at, '-')) ThrowNotDateTime(text);
    const auto month = Digits(text, at, 2);
    if (!month || !Expect(text, at, '-')) ThrowNotDateTime(text);
    const auto day = Digits(text, at, 2);
    if (!day || !Expect(text, at, 'T')) ThrowNotDateTime(text);
    const auto hour = Digits(text, at, 2);
    if (!hour || !Expect(text, at, ':')) ThrowNotDateTime(text);
    const auto minute = Digits(text, at, 2);
    if (!minute || !Expect(text, at, ':')) ThrowNotDateTime(text);
    const auto second = Digits(text, at, 2);
    if (!second) ThrowNotDateTime(text);

    std::int64_t fraction = 0;
    if (Expect(text, at, '.')) {
        int digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Digits after the seventh are consumed but dropped without rounding.
            if (digits < 7) {
                fraction = fraction * 10 + (text[at] - '0');
                ++digits;
            }
            ++at;
        }
        if (digits == 0) ThrowNotDateTime(text);
        // Scales a short fraction up to ticks: ".5" becomes 5000000.
        for (; digits < 7; ++digits) fraction *= 10;
    }

    // Text with neither "Z" nor a signed offset keeps this zero and is read as UTC.
    minutes offset{0};
    if (Expect(text, at, 'Z')) {
        // UTC: a local time with offset 0.
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const bool negative = text[at] == '-';
        ++at;
        const auto offsetHours = Digits(text, at, 2);
        if (!offsetHours || !Expect(text, at, ':')) ThrowNotDateTime(text);
        const auto offsetMinutes = Digits(text, at, 2);
        if (!offsetMinutes || *offsetHours > 23 || *offsetMinutes > 59) ThrowNotDateTime(text);
        // The sign applies to hours and minutes together: "-01:30" gives -90.
        offset = minutes{(*offsetHours * 60 + *offsetMinutes) * (negative ? -1 : 1)};
    }
    if (at != text.size()) ThrowNotDateTime(text);

    const year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                              std::chrono::day{static_cast<unsigned>(*day)}};
    // `Digits` checks only the form, so ranges are checked here. `ok` refuses days such as 30
    // February; a leap second written as 60 is refused too.
    if (*year < 1 || !date.ok() || *hour > 23 || *minute > 59 || *second > 59) ThrowNotDateTime(text);

    const Ticks local = sys_days{date}.time_since_epoch() + hours{*hour} + minutes{*minute} + seconds{*second} + Ticks{fraction};
    // The text gives local time, so the offset is subtracted: 12:00+02:00 is 10:00 UTC.
    const Ticks utc = local - offset;
    constexpr auto earliest = ceil<Ticks>(system_clock::duration::min());
    constexpr auto latest = floor<Ticks>(system_clock::duration::max());
    // The range is checked in ticks before the cast, which could overflow a finer clock. Keeping
    // the offset's size free at both ends means that adding it back for local time cannot overflow
    // either.
    if (utc - earliest < abs(offset) || latest - utc < abs(offset)) {
        throw JsonReadException("'" + std::string(text) + "' is outside the range of the clock");
    }
    engine::LocalDateTime result;
    result.Utc = system_clock::time_point{duration_cast<system_clock::duration>(utc)};
    result.UtcOffset = offset;
    return result;
}

Json JsonConventions::Parse(std::string_view text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception& error) {
        // A syntax error, or a number too large for a double (out_of_range).
        throw JsonReadException(std::string("invalid JSON: ") + error.what());
    }
}

std::string JsonConventions::Dump(const Json& value) {
    // Writes compact text and leaves non-ASCII characters unescaped. Invalid UTF-8 is replaced by
    // U+FFFD; the library's default would throw.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace config
