/*
 * Checks the text form of a log record from both sides: lines are built from known parts, compared
 * with literal text and parsed back. The first two tests make that round trip, the third fixes the
 * arithmetic behind Size, and the last feeds in malformed lines and checks both the message and
 * the nested cause of the error.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "logging/LogRecord.h"

namespace logging {
namespace {

using namespace std::chrono;

// 2026-03-04 05:06:07 UTC.
constexpr std::int64_t Moment = 1772600767;

// The extra 999 milliseconds show that a log line drops the fraction of a second instead of
// rounding it: the expected text still ends in :07 and reads back as exactly Moment.
engine::LocalDateTime At(std::int64_t unixSeconds, minutes offset) {
    return {system_clock::time_point(seconds(unixSeconds)) + milliseconds(999), offset};
}

TEST(LogRecordTest, LinesOfAnyOffsetReadBackToTheSameRecord) {
    struct Case {
        minutes offset;
        const char* line;
    };
    // One instant in three offsets: 05:06:07 UTC is 10:36:07 at +05:30, and at -08:00 it is
    // 21:06:07 on the day before, so the date has to shift too.
    const Case cases[] = {
        {minutes(0), "[2026-03-04 05:06:07 +00:00] [Net] [Warning] slow\n"},
        {hours(5) + minutes(30), "[2026-03-04 10:36:07 +05:30] [Net] [Warning] slow\n"},
        {-hours(8), "[2026-03-03 21:06:07 -08:00] [Net] [Warning] slow\n"},
    };
    for (const auto& c : cases) {
        const std::string line = LogRecord::ToLogLine(At(Moment, c.offset), "Net", LogLevel::Warning, "slow");
        EXPECT_EQ(line, c.line);
        const LogRecord parsed(line);
        EXPECT_EQ(parsed.Time, Moment) << line;
        EXPECT_EQ(parsed.Tag, "Net");
        EXPECT_EQ(parsed.Level, LogLevel::Warning);
        // The line break that ends a log line stays in the parsed message.
        EXPECT_EQ(parsed.Message, "slow\n");
        EXPECT_EQ(parsed.Size, 0);
    }
}

TEST(LogRecordTest, ARecordsTextIsItsUtcLineAndParsesBack) {
    // Level 7 is written as a number, and the message holds a bracket and a line break, so parsing
    // must end the header at the third bracketed field and keep the rest whole.
    const LogRecord record(Moment, "www►", static_cast<LogLevel>(7), "a ] b\nsecond line");
    EXPECT_EQ(record.ToString(), "[2026-03-04 05:06:07 +00:00] [www►] [7] a ] b\nsecond line\n");
    const LogRecord parsed(record.ToString());
    EXPECT_EQ(parsed.Time, record.Time);
    EXPECT_EQ(parsed.Tag, record.Tag);
    EXPECT_EQ(parsed.Level, record.Level);
    EXPECT_EQ(parsed.Message, record.Message + "\n");
}

TEST(LogRecordTest, SizeCountsTwoBytesPerUtf16UnitOfTagAndMessage) {
    struct Case {
        const char* tag;
        const char* message;
        std::int32_t size;
    };
    // Every expected size is 16 plus two per UTF-16 unit: "ab" and "cde" make five units, so 16 +
    // 10 = 26.
    const Case cases[] = {
        {"", "", 16},
        {"ab", "cde", 26},
        {"www►", "", 24},              // ► is one unit in three bytes
        {"", "\xF0\x9F\x8F\x81", 20},  // a flag beyond the first plane: two units
        {"é", "ü", 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogRecord(0, c.tag, LogLevel::Info, c.message).Size, c.size) << c.tag << c.message;
    // A default record has size 0, unlike a record built from two empty texts, which has 16.
    EXPECT_EQ(LogRecord().Size, 0);
    EXPECT_EQ(LogRecord().Level, LogLevel::Undefined);
}

TEST(LogRecordTest, TextsThatAreNoLogLineAreFormatErrors) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"[x] [y]", "Can't parse log line: [x] [y]"},
        {"", "Can't parse log line: "},
        {" [2026-03-04 05:06:07 +00:00] [t] [Info] m",
         "Can't parse log line:  [2026-03-04 05:06:07 +00:00] [t] [Info] m"},
        {"[yesterday] [t] [Info] m", "Can't parse yesterday as DateTime"},
        {"[2026-02-30 05:06:07 +00:00] [t] [Info] m", "Can't parse 2026-02-30 05:06:07 +00:00 as DateTime"},
        {"[2026-03-04 05:06:07] [t] [Info] m", "Can't parse 2026-03-04 05:06:07 as DateTime"},
        {"[2026-03-04 05:06:07 +00:00] [t] [Loud] m", "Can't parse Loud as LogLevel"},
    };
    for (const auto& c : cases) {
        try {
            LogRecord record{std::string_view(c.line)};
            ADD_FAILURE() << "parsed: " << c.line;
        } catch (const LogFormatException& error) {
            EXPECT_EQ(std::string(error.what()), c.error);
            // Only a field that fails to convert has an inner exception; a line of the wrong shape
            // is rejected without one.
            const bool hasInner = std::string(c.error).starts_with("Can't parse log line") == false;
            EXPECT_EQ(error.InnerException() != nullptr, hasInner) << c.line;
        }
    }
}

}  // namespace
}  // namespace logging
