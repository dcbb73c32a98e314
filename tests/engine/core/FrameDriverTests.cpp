/*
 * Runs frames by hand to check that the simulated clock, the main-thread queue and the frame count
 * move together.
 */
#include <gtest/gtest.h>

#include "engine/core/FrameDriver.h"
#include "util/Errors.h"

namespace engine {
namespace {

TEST(FrameDriver, EachFrameAdvancesTheClockThenDrainsTheQueue) {
    FrameDriver frames(std::chrono::milliseconds(20));
    Duration seenAt{-1};
    MainThread::Post([&] { seenAt = MainThread::CurrentClock().Monotonic(); });
    frames.RunFrames(3);
    // A task run before the advance would read 0, and one repeated in later frames would end at 60
    // ms.
    EXPECT_EQ(seenAt, std::chrono::milliseconds(20));
    EXPECT_EQ(frames.Clock().Monotonic(), std::chrono::milliseconds(60));
    EXPECT_EQ(frames.FrameCount(), 3);
}

TEST(FrameDriver, RunUntilStopsWhenTheConditionHoldsOrAtTheBound) {
    FrameDriver frames;
    EXPECT_TRUE(frames.RunUntil([&] { return frames.FrameCount() == 5; }, 100));
    EXPECT_EQ(frames.FrameCount(), 5);
    EXPECT_FALSE(frames.RunUntil([] { return false; }, 10));
    // The bound counts the frames of this call: 5 before plus 10 more.
    EXPECT_EQ(frames.FrameCount(), 15);
    EXPECT_THROW(FrameDriver(Duration::zero()), util::ArgumentException);
}

}  // namespace
}  // namespace engine
