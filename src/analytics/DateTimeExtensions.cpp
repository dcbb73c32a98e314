#include "analytics/DateTimeExtensions.h"

#include <cmath>

namespace analytics {
namespace {

/// The 100 ns steps the fractional conversion keeps.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

}  // namespace

std::int64_t DateTimeExtensions::ToUnixTimestamp(Instant dateTime) noexcept {
    return std::chrono::floor<std::chrono::seconds>(dateTime.time_since_epoch()).count();
}

double DateTimeExtensions::ToDoubleUnixTimestamp(Instant dateTime) noexcept {
    return static_cast<double>(ToUnixTimestamp(dateTime));
}

DateTimeExtensions::Instant DateTimeExtensions::FromUnixTimestamp(std::int64_t seconds) noexcept {
    return Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::seconds(seconds)));
}

DateTimeExtensions::Instant DateTimeExtensions::FromUnixTimestamp(double seconds) noexcept {
    const auto ticks = Ticks(static_cast<std::int64_t>(std::trunc(seconds * 1e7)));
    return Instant(std::chrono::duration_cast<Instant::duration>(ticks));
}

DateTimeExtensions::Instant DateTimeExtensions::FromUnixTimestampMilliseconds(std::int64_t timeStamp) noexcept {
    return Instant(std::chrono::duration_cast<Instant::duration>(std::chrono::milliseconds(timeStamp)));
}

std::int64_t DateTimeExtensions::ToUnixTimestampMilliseconds(Instant dateTime) noexcept {
    return std::chrono::floor<std::chrono::milliseconds>(dateTime.time_since_epoch()).count();
}

}  // namespace analytics
