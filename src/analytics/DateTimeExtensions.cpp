#include "analytics/DateTimeExtensions.h"

#include <cmath>
#include <limits>

namespace analytics {
namespace {

/// The 100 ns steps the fractional conversion keeps.
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
using Duration = DateTimeExtensions::Instant::duration;

/// `count` units of `Unit` after the epoch, or the first or last instant when that lies
/// outside the instants' range.
template <class Unit>
DateTimeExtensions::Instant Saturated(std::int64_t count) noexcept {
    using Instant = DateTimeExtensions::Instant;
    constexpr std::int64_t most = std::chrono::duration_cast<Unit>(Duration::max()).count();
    constexpr std::int64_t least = std::chrono::duration_cast<Unit>(Duration::min()).count();
    if (count > most) return Instant::max();
    if (count < least) return Instant::min();
    return Instant(std::chrono::duration_cast<Duration>(Unit(count)));
}

}  // namespace

std::int64_t DateTimeExtensions::ToUnixTimestamp(Instant dateTime) noexcept {
    return std::chrono::floor<std::chrono::seconds>(dateTime.time_since_epoch()).count();
}

double DateTimeExtensions::ToDoubleUnixTimestamp(Instant dateTime) noexcept {
    return static_cast<double>(ToUnixTimestamp(dateTime));
}

DateTimeExtensions::Instant DateTimeExtensions::FromUnixTimestamp(std::int64_t seconds) noexcept {
    return Saturated<std::chrono::seconds>(seconds);
}

DateTimeExtensions::Instant DateTimeExtensions::FromUnixTimestamp(double seconds) noexcept {
    if (std::isnan(seconds)) return Instant{};
    // Whole seconds and the fraction apart: scaling the whole value to ticks would round away
    // the last ticks of a present-day timestamp.
    constexpr double mostSeconds =
        static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(Duration::max()).count());
    if (seconds >= mostSeconds) return Instant::max();
    if (seconds <= -mostSeconds) return Instant::min();
    const double whole = std::trunc(seconds);
    const auto fraction = Ticks(static_cast<std::int64_t>((seconds - whole) * 1e7));
    return Saturated<std::chrono::seconds>(static_cast<std::int64_t>(whole)) +
           std::chrono::duration_cast<Duration>(fraction);
}

DateTimeExtensions::Instant DateTimeExtensions::FromUnixTimestampMilliseconds(std::int64_t timeStamp) noexcept {
    return Saturated<std::chrono::milliseconds>(timeStamp);
}

std::int64_t DateTimeExtensions::ToUnixTimestampMilliseconds(Instant dateTime) noexcept {
    return std::chrono::floor<std::chrono::milliseconds>(dateTime.time_since_epoch()).count();
}

}  // namespace analytics
