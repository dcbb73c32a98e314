#include <gtest/gtest.h>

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
    EXPECT_EQ(clock.Now().Local().time_since_epoch() - clock.Now().Utc.time_since_epoch(), minutes{120});
    EXPECT_THROW(clock.Advance(-seconds{1}), util::ArgumentException);

    clock.SetNow(start);
    EXPECT_EQ(clock.Now(), start);
    EXPECT_EQ(clock.Monotonic(), hours{50}) << "setting the wall clock leaves monotonic time alone";
}

TEST(RealClock, ReadsTheDeviceClocks) {
    RealClock clock;
    const auto first = clock.Monotonic();
    const auto now = clock.Now();
    EXPECT_LE(first, clock.Monotonic());
    EXPECT_LE(abs(now.UtcOffset), hours{14});
    EXPECT_LT(abs(now.Utc - system_clock::now()), minutes{1});
}

}  // namespace
}  // namespace engine
