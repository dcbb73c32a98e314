#include "engine/core/Clock.h"

#include <ctime>

#include "util/Errors.h"

namespace engine {

RealClock::RealClock() : _start(std::chrono::steady_clock::now()) {}

LocalDateTime RealClock::Now() const {
    const auto utc = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(utc);
    std::tm local{};
    localtime_r(&seconds, &local);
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
