/*
 * Runs the demo race by calling its function directly, and checks the printed text together with
 * the returned outcome for repeatability, the time limit and the runner count.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/HeadlessDemo.h"
#include "util/Errors.h"

namespace app {
namespace {

TEST(HeadlessDemo, TheSameSeedRepeatsTheRace) {
    std::ostringstream first, second, other;
    const auto a = RunHeadlessDemo({.Seed = 11}, first);
    const auto b = RunHeadlessDemo({.Seed = 11}, second);
    // A different seed must change the text; otherwise the equality of the first two runs would
    // prove nothing.
    RunHeadlessDemo({.Seed = 12}, other);
    EXPECT_EQ(first.str(), second.str());
    EXPECT_NE(first.str(), other.str());
    EXPECT_EQ(a.Places.size(), 5u);
    EXPECT_FALSE(a.TimeUp);
    EXPECT_EQ(a.Frames, b.Frames);
}

TEST(HeadlessDemo, TheTimeLimitEndsTheRace) {
    std::ostringstream out;
    // Each runner needs at least 8 s after the 3 s countdown.
    const auto outcome = RunHeadlessDemo({.Seed = 3, .Runners = 2, .TimeLimitSeconds = 5}, out);
    EXPECT_TRUE(outcome.TimeUp);
    EXPECT_TRUE(outcome.Places.empty());
    EXPECT_NE(out.str().find("Time is up after 5 s"), std::string::npos);
    // Six is one more than the five runners placed in the default race above.
    EXPECT_THROW(RunHeadlessDemo({.Runners = 6}, out), util::ArgumentException);
}

}  // namespace
}  // namespace app
