/*
 * Runs SummariseFrameTimes over a table of frame-time lists and compares median and 99th
 * percentile, covering odd and even counts, unsorted input and the empty list, which must throw.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/WindowedApp.h"
#include "util/Errors.h"

namespace app {
namespace {

TEST(FrameTimeSummary, GivesTheMedianAndTheNearestRank99thPercentile) {
    std::vector<double> hundred;
    for (int i = 100; i >= 1; --i) hundred.push_back(i);  // out of order on purpose
    // The nearest rank is the 99% point rounded up: 0.99 * 203 = 200.97 gives rank 201, the first
    // value after the 200 fives, so 30.
    std::vector<double> slowThree(200, 5.0);
    slowThree.push_back(50.0);
    slowThree.push_back(40.0);
    slowThree.push_back(30.0);

    const struct {
        const char* what;
        std::vector<double> frames;
        double median;
        double p99;
    } cases[] = {
        {"one frame", {7.5}, 7.5, 7.5},
        {"two frames", {4.0, 2.0}, 3.0, 4.0},
        {"three frames", {9.0, 1.0, 3.0}, 3.0, 9.0},
        {"1 to 100 ms", hundred, 50.5, 99.0},
        {"three slow frames in 203", slowThree, 5.0, 30.0},
    };
    for (const auto& c : cases) {
        const FrameTimeSummary summary = SummariseFrameTimes(c.frames);
        EXPECT_DOUBLE_EQ(summary.MedianMs, c.median) << c.what;
        EXPECT_DOUBLE_EQ(summary.P99Ms, c.p99) << c.what;
    }
    EXPECT_THROW(SummariseFrameTimes({}), util::ArgumentException);
}

}  // namespace
}  // namespace app
