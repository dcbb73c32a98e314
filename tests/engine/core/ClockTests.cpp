/*
 * Exercises a simulated and a real clock through the shared Clock interface. Three readings are
 * kept apart: monotonic time, the device's wall clock, and Now, which is the device time plus an
 * offset that grows by each accepted forward move. Advancing the simulated clock moves monotonic
 * and wall time together, while SetNow replaces the wall time alone.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Clock.h"
#include "util/Errors.h"

namespace engine {
namespace {

using namespace std::chrono;

TEST(SimulatedClock, MovesOnlyWhenTold) {
    SimulatedClock clock(LocalDateTime{sys_days{year{2026} / 3 / 1}, minutes{120}});
    const auto start = clock.Now();
    clock.Advance(hours{50});
    EXPECT_EQ(clock.Monotonic(), hours{50});
    EXPECT_EQ(clock.Now().Utc - start.Utc, hours{50});
    // Local time is UTC plus the offset given at construction, so the gap stays 120 minutes even
    // after 50 hours have passed.
    EXPECT_EQ(clock.Now().Local().time_since_epoch() - clock.Now().Utc.time_since_epoch(), minutes{120});
    EXPECT_THROW(clock.Advance(-seconds{1}), util::ArgumentException);

    clock.SetNow(start);
    EXPECT_EQ(clock.Now(), start);
    EXPECT_EQ(clock.Monotonic(), hours{50}) << "setting the wall clock leaves monotonic time alone";
}

TEST(ClockOffset, MovesTheDateAndTimeOnlyAndAddsUp) {
    SimulatedClock simulated;
    RealClock real;
    for (Clock* clock : {static_cast<Clock*>(&simulated), static_cast<Clock*>(&real)}) {
        const Duration monotonic = clock->Monotonic();
        clock->MoveWallClockForward(hours{1});
        clock->MoveWallClockForward(seconds{30});
        EXPECT_EQ(clock->WallClockOffset(), hours{1} + seconds{30});
        // DeviceNow must be read before Now: the real clock runs on between the two reads, so the
        // difference can exceed 3630 seconds slightly, which the one-second allowance below
        // absorbs.
        const LocalDateTime device = clock->DeviceNow();
        const LocalDateTime now = clock->Now();
        EXPECT_GE(now.Utc - device.Utc, hours{1} + seconds{30});
        EXPECT_LT(now.Utc - device.Utc, hours{1} + seconds{31});
        EXPECT_EQ(now.UtcOffset, device.UtcOffset) << "the time zone stays the device's";
        EXPECT_LT(clock->Monotonic() - monotonic, seconds{1}) << "monotonic time does not jump";
    }

    // The offset survives the device's clock moving and being set.
    simulated.Advance(minutes{5});
    EXPECT_EQ(simulated.Now(), simulated.DeviceNow() + (hours{1} + seconds{30}));
    simulated.SetNow(SimulatedClock::DefaultStart());
    EXPECT_EQ(simulated.Now(), SimulatedClock::DefaultStart() + (hours{1} + seconds{30}));

    EXPECT_THROW(simulated.MoveWallClockForward(-seconds{1}), util::ArgumentException);
    EXPECT_THROW(simulated.MoveWallClockForward(years{100}), std::overflow_error);
    EXPECT_EQ(simulated.WallClockOffset(), hours{1} + seconds{30}) << "a refused move changes nothing";
}

TEST(RealClock, ReadsTheDeviceClocks) {
    RealClock clock;
    const auto first = clock.Monotonic();
    const auto now = clock.Now();
    EXPECT_LE(first, clock.Monotonic());
    // Time zones reach from UTC-12 to UTC+14, so 14 hours bounds both signs.
    EXPECT_LE(abs(now.UtcOffset), hours{14});
    EXPECT_LT(abs(now.Utc - system_clock::now()), minutes{1});
}

}  // namespace
}  // namespace engine
