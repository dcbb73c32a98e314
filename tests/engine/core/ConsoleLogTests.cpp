/*
 * Captures what the console log writes to standard error and what it hands to subscribers, then
 * compares the two. The fixture swaps the process's error descriptor for a file, subscribes a
 * recorder to the log's shared event, and undoes both in TearDown. A frame driver with a fixed
 * start time supplies the clock behind the time stamps, so echoed lines can be compared word for
 * word. Further tests cover logging from inside a subscriber, unsubscribing during delivery,
 * throwing subscribers and the form of stack traces.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/core/FrameDriver.h"
#include "support/TempFolder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

struct Line {
    std::string Message;
    std::string StackTrace;
    LogType Type;
};

// The line breaks are dropped and a final one adds no empty entry: "a\nb\n" gives two lines, and
// empty text gives none.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// Sends standard error to a file of a fresh folder for the test's lifetime, runs frames on a
/// simulated clock showing 10:05:07.250 local time, and records every delivered line.
class ConsoleLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::fflush(stderr);
        // Keeps a second descriptor for the original standard error, since dup2 below closes the
        // first one; TearDown needs it to restore the stream.
        _savedStderr = dup(STDERR_FILENO);
        const int file = open((_folder.Path() / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(file, 0);
        dup2(file, STDERR_FILENO);
        // After dup2, descriptor 2 refers to the open file by itself, so the extra descriptor can
        // go.
        close(file);
        // Echoing is a process-wide setting, so the fixture sets it rather than relying on what an
        // earlier test left behind.
        ConsoleLog::SetEcho(true);
        _subscription = ConsoleLog::MessageReceived().Subscribe(
            [this](const std::string& message, const std::string& trace, LogType type) {
                lines.push_back({message, trace, type});
            });
    }

    void TearDown() override {
        // The subscriber captures this fixture, so it has to leave the shared event before the
        // fixture is destroyed.
        ConsoleLog::MessageReceived().Unsubscribe(_subscription);
        // Flushing comes before the switch back, so that text still buffered lands in the file and
        // not on the real standard error.
        std::fflush(stderr);
        dup2(_savedStderr, STDERR_FILENO);
        close(_savedStderr);
    }

    std::vector<std::string> Echoed() {
        // The file is read from its beginning on each call, so the result holds all lines echoed
        // since SetUp, not just the new ones.
        std::fflush(stderr);
        std::ifstream in(_folder.Path() / "stderr");
        return SplitLines(std::string(std::istreambuf_iterator<char>(in), {}));
    }

    // 09:05:07.250 UTC with an offset of 60 minutes gives the local 10:05:07.250 that the expected
    // lines start with.
    FrameDriver driver{FrameDriver::DefaultFrameTime, LocalDateTime{sys_days{year{2026} / 3 / 1} + hours{9} +
                                                                        minutes{5} + seconds{7} + milliseconds{250},
                                                                    minutes{60}}};
    std::vector<Line> lines;

private:
    testsupport::TempFolder _folder{"ovandrel-log"};
    int _savedStderr = -1;
    util::Event<const std::string&, const std::string&, LogType>::SubscriptionId _subscription = 0;
};

TEST_F(ConsoleLogTest, EchoesAndDeliversEveryKindOfLine) {
    struct Case {
        std::function<void()> log;
        std::string echoed;
        std::string message;
        LogType type;
        bool hasStackTrace;
    };
    const std::vector<Case> cases = {
        {[] { ConsoleLog::Info("ready"); }, "10:05:07.250 [info] ready", "ready", LogType::Log, false},
        {[] { ConsoleLog::Warning("low fuel"); }, "10:05:07.250 [warning] low fuel", "low fuel", LogType::Warning,
         false},
        {[] { ConsoleLog::Error("no track"); }, "10:05:07.250 [error] no track", "no track", LogType::Error, true},
        {[] { ConsoleLog::Assert("speed >= 0"); }, "10:05:07.250 [assert] speed >= 0", "speed >= 0", LogType::Assert,
         true},
        {[] { ConsoleLog::Exception(std::make_exception_ptr(std::runtime_error("disk full")), "Saving"); },
         "10:05:07.250 [exception] Saving: disk full", "Saving: disk full", LogType::Exception, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.echoed);
        // The recorded lines are cleared per case but the file keeps growing, which is why the
        // delivered count is checked against one while the echo is compared by its last line.
        lines.clear();
        c.log();
        // Calling back() on an empty vector is undefined, so a missing echo has to end the test
        // here.
        ASSERT_FALSE(Echoed().empty());
        EXPECT_EQ(Echoed().back(), c.echoed);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].Message, c.message);
        EXPECT_EQ(lines[0].Type, c.type);
        EXPECT_EQ(!lines[0].StackTrace.empty(), c.hasStackTrace) << lines[0].StackTrace;
    }

    // 07.250 plus 1.750 seconds carries into the seconds and gives 10:05:09.000.
    driver.Clock().Advance(milliseconds{1750});
    ConsoleLog::Info("later");
    EXPECT_EQ(Echoed().back(), "10:05:09.000 [info] later") << "the time comes from the current engine clock";
}

TEST_F(ConsoleLogTest, EchoOffKeepsStandardErrorQuietButStillDelivers) {
    ConsoleLog::SetEcho(false);
    ConsoleLog::Error("quiet");
    ConsoleLog::SetEcho(true);
    EXPECT_TRUE(Echoed().empty());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Message, "quiet");
}

TEST(ConsoleLogTime, IsTheLocalTimeOfDayToTheMillisecond) {
    struct Case {
        LocalDateTime time;
        std::string expected;
    };
    const sys_days day = sys_days{year{2026} / 7 / 15};
    // The rows cover the edges of the conversion. 23:00 UTC plus 60 minutes wraps to midnight, and
    // 01:00:00.007 minus 150 minutes falls back to 22:30:00.007 of the day before. 12999
    // microseconds are cut to 12 milliseconds, not rounded to 13. The 1969 row has a negative
    // count since the epoch, so the day must be found by rounding down rather than towards zero.
    const std::vector<Case> cases = {
        {{day + hours{22} + minutes{59} + seconds{59} + milliseconds{999}, minutes{60}}, "23:59:59.999"},
        {{day + hours{23}, minutes{60}}, "00:00:00.000"},
        {{day + hours{1} + milliseconds{7}, minutes{-150}}, "22:30:00.007"},
        {{day + microseconds{12999}, minutes{0}}, "00:00:00.012"},
        {{sys_days{year{1969} / 12 / 31} + hours{23} + milliseconds{500}, minutes{0}}, "23:00:00.500"},
    };
    for (const Case& c : cases) EXPECT_EQ(ConsoleLog::FormatTime(c.time), c.expected);
}

TEST_F(ConsoleLogTest, ALineLoggedByASubscriberIsEchoedButNotDeliveredAgain) {
    int calls = 0;
    const auto id =
        ConsoleLog::MessageReceived().Subscribe([&](const std::string& message, const std::string&, LogType) {
            // Were the nested error delivered, this subscriber would call itself without end; one
            // call shows that delivery is held back while a line is being handed out.
            ++calls;
            ConsoleLog::Error("while handling " + message);
        });
    ConsoleLog::Warning("first");
    ConsoleLog::MessageReceived().Unsubscribe(id);

    EXPECT_EQ(calls, 1);
    ASSERT_EQ(lines.size(), 1u) << "the nested line must not reach the other subscriber either";
    EXPECT_EQ(lines[0].Message, "first");
    EXPECT_EQ(Echoed(),
              (std::vector<std::string>{"10:05:07.250 [warning] first", "10:05:07.250 [error] while handling first"}));

    ConsoleLog::Info("second");
    ASSERT_EQ(lines.size(), 2u) << "delivery works again once the subscriber returned";
}

TEST_F(ConsoleLogTest, SubscribersMayUnsubscribeThemselvesDuringDelivery) {
    // Declared before the subscription and captured by reference, because the id is known only
    // once Subscribe has returned, while the callback needs it later.
    util::Event<const std::string&, const std::string&, LogType>::SubscriptionId self = 0;
    std::vector<std::string> seenBySelf;
    self = ConsoleLog::MessageReceived().Subscribe([&](const std::string& message, const std::string&, LogType) {
        seenBySelf.push_back(message);
        ConsoleLog::MessageReceived().Unsubscribe(self);
    });
    ConsoleLog::Info("one");
    ConsoleLog::Info("two");
    EXPECT_FALSE(ConsoleLog::MessageReceived().Unsubscribe(self)) << "it was gone already";
    EXPECT_EQ(seenBySelf, std::vector<std::string>{"one"});
    // The fixture's own subscriber still gets both lines, so a removal in the middle of a delivery
    // does not disturb the others.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Message, "two");
}

TEST_F(ConsoleLogTest, AFailingSubscriberDoesNotEscapeTheLog) {
    const auto id = ConsoleLog::MessageReceived().Subscribe(
        [](const std::string&, const std::string&, LogType) { throw std::runtime_error("subscriber broke"); });
    EXPECT_NO_THROW(ConsoleLog::Error("boom"));
    ConsoleLog::MessageReceived().Unsubscribe(id);
    const auto echoed = Echoed();
    // The first echoed line is "boom" itself and the second reports the subscriber's exception.
    // That report is not delivered: the fixture has recorded a single line.
    ASSERT_EQ(echoed.size(), 2u);
    EXPECT_EQ(echoed[1], "10:05:07.250 [error] A console log subscriber failed: subscriber broke");
    ASSERT_EQ(lines.size(), 1u);
}

/// A stream buffer that logs whatever is written to it. `std::ostream::write` is compiled into
/// the shared C++ library, which exports its (mangled) name, so it shows in a stack trace right
/// above the buffer's own frame.
class LoggingBuffer : public std::streambuf {
public:
    explicit LoggingBuffer(LogType type) : _type(type) {}

protected:
    // Returning the full count tells the stream that all characters were taken; a smaller number
    // would make write() set its bad bit.
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        const std::string_view message(text, static_cast<std::size_t>(count));
        switch (_type) {
            case LogType::Error: ConsoleLog::Error(message); break;
            case LogType::Assert: ConsoleLog::Assert(message); break;
            default: ConsoleLog::Exception(std::make_exception_ptr(std::runtime_error(std::string(message)))); break;
        }
        return count;
    }

private:
    LogType _type;
};

TEST_F(ConsoleLogTest, StackTracesStartAtTheCallerAndAreDemangled) {
    for (const LogType type : {LogType::Error, LogType::Assert, LogType::Exception}) {
        SCOPED_TRACE(static_cast<int>(type));
        lines.clear();
        LoggingBuffer buffer(type);
        std::ostream stream(&buffer);
        stream.write("traced", 6);

        ASSERT_EQ(lines.size(), 1u);
        const auto frames = SplitLines(lines[0].StackTrace);
        // Guards the access to frames[1] below. Frame 0 is the buffer's xsputn, which called the
        // log, and frame 1 is the stream function that called xsputn.
        ASSERT_GE(frames.size(), 2u) << lines[0].StackTrace;
        EXPECT_LE(frames.size(), static_cast<std::size_t>(ConsoleLog::MaxStackFrames));
        EXPECT_NE(frames[1].find("write(char const*, long)"), std::string::npos)
            << "the caller of the logging function comes first, then std::ostream::write:\n"
            << lines[0].StackTrace;
        // Mangled names of nested or namespaced functions begin with _ZN, so a single one left in
        // the text means that a frame was not demangled.
        EXPECT_EQ(lines[0].StackTrace.find("_ZN"), std::string::npos) << lines[0].StackTrace;
    }
}

}  // namespace
}  // namespace engine
