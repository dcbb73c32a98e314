#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>

#include "engine/core/Clock.h"

namespace analytics {

/// Conversions between instants and Unix time. Instants are points on the UTC time line; a local
/// reading of the engine clock converts through its UTC instant.
struct DateTimeExtensions {
    /// A point on the UTC time line.
    using Instant = std::chrono::system_clock::time_point;

    /// Whole seconds since 1970-01-01T00:00:00Z, rounded down.
    static std::int64_t ToUnixTimestamp(Instant dateTime) noexcept;
    /// The Unix seconds of a local reading's instant.
    static std::int64_t ToUnixTimestamp(const engine::LocalDateTime& dateTime) noexcept {
        return ToUnixTimestamp(dateTime.Utc);
    }
    /// The same whole seconds as `ToUnixTimestamp`, as a double.
    static double ToDoubleUnixTimestamp(Instant dateTime) noexcept;
    /// The whole seconds of a local reading's instant, as a double.
    static double ToDoubleUnixTimestamp(const engine::LocalDateTime& dateTime) noexcept {
        return ToDoubleUnixTimestamp(dateTime.Utc);
    }
    /// The instant `seconds` after the epoch; the first or last instant for counts beyond the
    /// instants' range (about 292 years either side).
    static Instant FromUnixTimestamp(std::int64_t seconds) noexcept;
    /// The integer `FromUnixTimestamp` for any integer type (a plain `int` literal included).
    template <std::integral Seconds>
    static Instant FromUnixTimestamp(Seconds seconds) noexcept {
        return FromUnixTimestamp(static_cast<std::int64_t>(seconds));
    }
    /// The instant `seconds` after the epoch, the fraction kept to whole 100 ns ticks (truncated
    /// toward zero). NaN gives the epoch, values beyond the range the first or last instant.
    static Instant FromUnixTimestamp(double seconds) noexcept;
    /// The same as the integer `FromUnixTimestamp`.
    static Instant AsUnixTime(std::int64_t seconds) noexcept { return FromUnixTimestamp(seconds); }
    /// The instant `timeStamp` milliseconds after the epoch; saturated like `FromUnixTimestamp`.
    static Instant FromUnixTimestampMilliseconds(std::int64_t timeStamp) noexcept;
    /// Milliseconds since the epoch, rounded down.
    static std::int64_t ToUnixTimestampMilliseconds(Instant dateTime) noexcept;
    /// The milliseconds of a local reading's instant.
    static std::int64_t ToUnixTimestampMilliseconds(const engine::LocalDateTime& dateTime) noexcept {
        return ToUnixTimestampMilliseconds(dateTime.Utc);
    }
};

}  // namespace analytics
