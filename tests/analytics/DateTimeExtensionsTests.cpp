/*
 * Checks how instants turn into Unix time counts and back, measured from the epoch, `Instant{}`.
 * Going out, seconds and milliseconds are floored; coming in, fractional seconds are cut toward
 * zero to 100 ns ticks. Counts too large for an instant end at its min or max, and NaN ends at the
 * epoch. The tests share no state, so their order is free.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "analytics/DateTimeExtensions.h"

namespace analytics {
namespace {

using namespace std::chrono_literals;
using Instant = DateTimeExtensions::Instant;

TEST(DateTimeExtensionsTest, UnixSecondsRoundDownOnBothSidesOfTheEpoch) {
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(Instant{}), 0);
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(Instant{} + 1999ms), 1);
    // One millisecond before the epoch is -0.001 s, which floors to -1; cutting toward zero would
    // give 0 and merge it with the second after the epoch.
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(Instant{} - 1ms), -1);
    // The double form also returns whole seconds, so 2.5 s becomes 2.0.
    EXPECT_EQ(DateTimeExtensions::ToDoubleUnixTimestamp(Instant{} + 2500ms), 2.0);
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestampMilliseconds(Instant{} - 1us), -1);
}

TEST(DateTimeExtensionsTest, ConversionsBackFromUnixTimeKeepWhatTheyCan) {
    const Instant stamp = DateTimeExtensions::FromUnixTimestamp(std::int64_t{1766534400});
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(stamp), 1766534400);
    EXPECT_EQ(DateTimeExtensions::AsUnixTime(1766534400), stamp);
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestampMilliseconds(1766534400123), stamp + 123ms);
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestampMilliseconds(stamp + 123ms), 1766534400123);
    // A plain int literal picks the integer conversion.
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(1000), Instant{} + 1000s);
}

TEST(DateTimeExtensionsTest, FractionalSecondsKeepWholeTicksCutTowardZero) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // 1.00000019 s is 10000001.9 ticks and keeps 10000001, one tick past the second. -0.00000019 s
    // is -1.9 ticks and keeps -1, where flooring would give -2.
    const std::vector<std::pair<double, Instant>> cases{
        {1.00000019, Instant{} + 1s + 100ns},
        {-1.5, Instant{} - 1500ms},
        {-0.00000019, Instant{} - 100ns},
        // 1766534400.1234567 is 1766534400.12345671653... as a double: 1234567 ticks, not one more.
        {1766534400.1234567, Instant{} + 1766534400s + Ticks(1234567)},
        {std::numeric_limits<double>::quiet_NaN(), Instant{}},
        {1e300, Instant::max()},
        {-1e300, Instant::min()},
    };
    for (const auto& [seconds, instant] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(seconds), instant);
    }
}

TEST(DateTimeExtensionsTest, CountsBeyondTheInstantsRangeSaturate) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t least = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(most), Instant::max());
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(least), Instant::min());
    EXPECT_EQ(DateTimeExtensions::AsUnixTime(most), Instant::max());
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestampMilliseconds(most), Instant::max());
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestampMilliseconds(least), Instant::min());
    // The last whole second inside the range still converts exactly.
    const std::int64_t lastSecond = std::chrono::floor<std::chrono::seconds>(Instant::max().time_since_epoch()).count();
    // Flooring the maximum keeps this count within range, so the round trip must return it
    // unclamped.
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(DateTimeExtensions::FromUnixTimestamp(lastSecond)), lastSecond);
}

TEST(DateTimeExtensionsTest, LocalReadingsConvertThroughTheirInstant) {
    // The 120 minute offset must not leak into the counts: the results stay at 1000 s, not 1000 +
    // 7200 = 8200.
    const engine::LocalDateTime reading{DateTimeExtensions::FromUnixTimestamp(std::int64_t{1000}) + 250ms, 120min};
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(reading), 1000);
    EXPECT_EQ(DateTimeExtensions::ToDoubleUnixTimestamp(reading), 1000.0);
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestampMilliseconds(reading), 1000250);
}

}  // namespace
}  // namespace analytics
