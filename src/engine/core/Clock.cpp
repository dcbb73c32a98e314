/*
 * Implements the offset that moves the wall clock ahead, the device's clocks and a clock moved by
 * hand. Wall and monotonic time are kept apart, so a wall clock change never disturbs measured
 * delays.
 */
#include "engine/core/Clock.h"

#include <ctime>
#include <stdexcept>

#include "util/Errors.h"

namespace engine {

void Clock::MoveWallClockForward(Duration span) {
    if (span < Duration::zero()) {
        throw util::ArgumentException("The wall clock can only be moved forward", "span");
    }
    // Kept within what a system-clock time point holds, so `Now()` never wraps round.
    constexpr Duration limit = std::chrono::duration_cast<Duration>(std::chrono::years{100});
    // Compared by subtraction because adding a huge span first could overflow. With 99 years
    // already set, 1 year is left and a span of 2 is refused.
    if (span > limit - _wallClockOffset) throw std::overflow_error("The wall clock offset would pass 100 years");
    _wallClockOffset += span;
}

RealClock::RealClock() : _start(std::chrono::steady_clock::now()) {}

LocalDateTime RealClock::DeviceNow() const {
    const auto utc = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(utc);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is in seconds east of UTC: 19800 becomes 330 minutes, or +05:30.
    return {utc, std::chrono::duration_cast<std::chrono::minutes>(std::chrono::seconds(local.tm_gmtoff))};
}

Duration RealClock::Monotonic() const {
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now() - _start);
}

SimulatedClock::SimulatedClock(LocalDateTime start) : _now(start) {}

void SimulatedClock::Advance(Duration span) {
    if (span < Duration::zero()) {
        throw util::ArgumentException("The clock can not go back", "span");
    }
    _now = _now + span;
    _monotonic += span;
}

LocalDateTime SimulatedClock::DefaultStart() {
    using namespace std::chrono;
    return {sys_days{year{2026} / January / 1} + hours{12}, minutes{0}};
}

}  // namespace engine
