#pragma once

#include <chrono>

namespace engine {

/// Spans of time on the engine clock.
using Duration = std::chrono::nanoseconds;

/// A wall-clock instant together with the UTC offset of the device at that instant.
struct LocalDateTime {
    std::chrono::system_clock::time_point Utc{};
    std::chrono::minutes UtcOffset{0};

    /// The same instant as local time, in the device's time zone.
    std::chrono::local_time<std::chrono::system_clock::duration> Local() const {
        return std::chrono::local_time<std::chrono::system_clock::duration>(Utc.time_since_epoch() +
                                                                            UtcOffset);
    }

    LocalDateTime operator+(Duration span) const {
        return {Utc + std::chrono::duration_cast<std::chrono::system_clock::duration>(span), UtcOffset};
    }

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

/// The one source of "now" for the engine: the local date and time, and a monotonic time that
/// never jumps (used for delays and frame timing). The date and time the game reads is the
/// device's moved forward by an offset that tests and the "ClockOffset" debug command set, so
/// what counts across restarts (timed gifts) can be shown without waiting.
class Clock {
public:
    virtual ~Clock() = default;

    /// The local date and time with its UTC offset: `DeviceNow()` plus `WallClockOffset()`.
    LocalDateTime Now() const { return DeviceNow() + _wallClockOffset; }

    /// The device's own local date and time, without the offset.
    virtual LocalDateTime DeviceNow() const = 0;

    /// Time elapsed since the clock was created; never goes back. The offset does not move it.
    virtual Duration Monotonic() const = 0;

    /// Moves the date and time `Now()` gives forward by `span` for the rest of this clock's life;
    /// offsets add up. A negative span raises `util::ArgumentException`, a sum beyond 100 years
    /// `std::overflow_error` (the clock's dates end in 2262); the offset is unchanged then.
    void MoveWallClockForward(Duration span);

    /// How far `Now()` is ahead of `DeviceNow()` (0 until moved).
    Duration WallClockOffset() const noexcept { return _wallClockOffset; }

private:
    Duration _wallClockOffset{0};
};

/// The device's clocks.
class RealClock final : public Clock {
public:
    RealClock();
    LocalDateTime DeviceNow() const override;
    Duration Monotonic() const override;

private:
    std::chrono::steady_clock::time_point _start;
};

/// A clock that moves only when told to: headless runs advance it by a fixed frame time, tests
/// move it by hand (seconds, hours, days).
class SimulatedClock final : public Clock {
public:
    /// Starts at `start` (by default 2026-01-01 12:00 UTC, offset 0).
    explicit SimulatedClock(LocalDateTime start = DefaultStart());

    LocalDateTime DeviceNow() const override { return _now; }
    Duration Monotonic() const override { return _monotonic; }

    /// Moves both the wall clock and the monotonic time forward. A negative span is an error.
    void Advance(Duration span);

    /// Sets the device's wall clock (as a device whose clock was changed); the monotonic time and
    /// the offset stay.
    void SetNow(LocalDateTime now) { _now = now; }

    static LocalDateTime DefaultStart();

private:
    LocalDateTime _now;
    Duration _monotonic{0};
};

}  // namespace engine
