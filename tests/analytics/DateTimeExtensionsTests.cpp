#include <gtest/gtest.h>

#include <chrono>

#include "analytics/DateTimeExtensions.h"

namespace analytics {
namespace {

using namespace std::chrono_literals;
using Instant = DateTimeExtensions::Instant;

TEST(DateTimeExtensionsTest, UnixSecondsRoundDownOnBothSidesOfTheEpoch) {
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(Instant{}), 0);
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(Instant{} + 1999ms), 1);
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(Instant{} - 1ms), -1);
    EXPECT_EQ(DateTimeExtensions::ToDoubleUnixTimestamp(Instant{} + 2500ms), 2.0);
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestampMilliseconds(Instant{} - 1us), -1);
}

TEST(DateTimeExtensionsTest, ConversionsBackFromUnixTimeKeepWhatTheyCan) {
    const Instant stamp = DateTimeExtensions::FromUnixTimestamp(std::int64_t{1766534400});
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(stamp), 1766534400);
    EXPECT_EQ(DateTimeExtensions::AsUnixTime(1766534400), stamp);
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestampMilliseconds(1766534400123), stamp + 123ms);
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestampMilliseconds(stamp + 123ms), 1766534400123);
    // The fraction is kept to whole 100 ns ticks, the rest cut off.
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(1.00000019), Instant{} + 1s + 100ns);
}

TEST(DateTimeExtensionsTest, LocalReadingsConvertThroughTheirInstant) {
    const engine::LocalDateTime reading{DateTimeExtensions::FromUnixTimestamp(std::int64_t{1000}), 120min};
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(reading), 1000);
}

}  // namespace
}  // namespace analytics
