/*
 * Checks the log manager's contract: how handlers are registered, called and removed, what a
 * filter may change, what happens when a handler throws or leaves during a call, and how typed
 * loggers form their tag. Journal handlers write what they are told into one shared list, so a
 * single comparison shows both the calls and their order. The manager is one shared object, so the
 * handlers and filter set on it also serve the typed loggers' static calls.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "logging/EngineLogger.h"
#include "logging/LogLevel.h"
#include "logging/LogManager.h"
#include "logging/Logger.h"
#include "logging/LoggingTestSupport.h"
#include "logging/MemoryLogHandler.h"

namespace logging {
namespace {

using testing::JournalHandler;
using testing::LogManagerTest;

TEST(LogLevelTest, NamesAndNumbersReadBackAsTheyAreWritten) {
    struct Case {
        LogLevel level;
        const char* name;
    };
    // Numbers without a name, such as 9 and -2, are written as digits and read back to the same
    // value.
    const Case cases[] = {{LogLevel::Undefined, "Undefined"}, {LogLevel::Debug, "Debug"},
                          {LogLevel::Info, "Info"},           {LogLevel::Warning, "Warning"},
                          {LogLevel::Error, "Error"},         {LogLevel::Exception, "Exception"},
                          {static_cast<LogLevel>(9), "9"},    {static_cast<LogLevel>(-2), "-2"}};
    for (const auto& c : cases) {
        EXPECT_EQ(LogLevelName(c.level), c.name);
        EXPECT_EQ(ParseLogLevel(c.name), c.level) << c.name;
    }
    EXPECT_EQ(ParseLogLevel("4"), LogLevel::Error);
    // Names must match exactly, in case and without extra spaces, and a number must take up the
    // whole text: 3x is not read as 3.
    for (const char* bad : {"", "warning", "Info ", "3x", "x"}) EXPECT_EQ(ParseLogLevel(bad), std::nullopt) << bad;
}

TEST_F(LogManagerTest, HandlersAreInitialisedOnceAndCalledInRegistrationOrder) {
    auto first = std::make_shared<JournalHandler>("a", journal);
    auto second = std::make_shared<JournalHandler>("b", journal);
    Manager().RegisterLogHandler(first);
    Manager().RegisterLogHandler(second);
    Manager().RegisterLogHandler(first);  // already there: ignored
    Manager().Log("Net", LogLevel::Warning, "slow");
    Manager().UnregisterLogHandler(first);
    Manager().UnregisterLogHandler(first);  // no longer there: ignored
    Manager().Log("Net", LogLevel::Info, "again");

    EXPECT_EQ(journal, (std::vector<std::string>{"a.Init", "b.Init", "a: Net|Warning|slow", "b: Net|Warning|slow",
                                                 "a.Uninit", "b: Net|Info|again"}));
}

TEST_F(LogManagerTest, UnregisteringAllUninitialisesFirstRegisteredFirst) {
    Manager().RegisterLogHandler(std::make_shared<JournalHandler>("a", journal));
    Manager().RegisterLogHandler(std::make_shared<JournalHandler>("b", journal));
    Manager().RegisterLogHandler(std::make_shared<MemoryLogHandler>(1000));
    EXPECT_EQ(Manager().GetHandlerCount<JournalHandler>(), 2u);
    // Counting goes by type: the base ILogHandler takes in the two journal handlers and the memory
    // handler, which makes 3.
    EXPECT_EQ(Manager().GetHandlerCount<ILogHandler>(), 3u);
    ASSERT_NE(Manager().GetHandler<MemoryLogHandler>(), nullptr);

    Manager().UregisterAll();
    Manager().Log("t", LogLevel::Info, "nobody hears this");

    EXPECT_EQ(journal, (std::vector<std::string>{"a.Init", "b.Init", "a.Uninit", "b.Uninit"}));
    EXPECT_EQ(Manager().GetHandler<MemoryLogHandler>(), nullptr);
    EXPECT_EQ(Manager().GetHandlerCount<ILogHandler>(), 0u);
}

// A filter that rewrites everything and says not to log: the handlers get its version anyway.
class Rewriter : public ILogResponsible {
public:
    // The return type is qualified because inside the class the method Log hides the struct of
    // that name.
    logging::Log Log(const std::string& tag, LogLevel, const std::string& message) override {
        return {false, "[" + tag + "]", LogLevel::Error, message + "!"};
    }
};

TEST_F(LogManagerTest, TheFilterDecidesTagLevelAndMessageButNotWhetherToLog) {
    Manager().RegisterLogHandler(std::make_shared<JournalHandler>("a", journal));
    // The filter is exchanged between two calls while the handler stays; a new filter applies from
    // the next message on.
    Manager().LogResponsible = std::make_shared<DefaultLogResponsible>();
    Manager().Log("T", LogLevel::Debug, "plain");
    Manager().LogResponsible = std::make_shared<Rewriter>();
    Manager().Log("T", LogLevel::Debug, "loud");

    EXPECT_EQ(journal, (std::vector<std::string>{"a.Init", "a: T|Debug|plain", "a: [T]|Error|loud!"}));
    // The default filter returns false as well, so a manager that obeyed this flag would log
    // nothing with it.
    EXPECT_EQ(DefaultLogResponsible().Log("x", LogLevel::Info, "m"), (logging::Log{false, "x", LogLevel::Info, "m"}));
    EXPECT_EQ(logging::Log::None(), (logging::Log{false, "", LogLevel::Undefined, ""}));
}

class Failing : public ILogHandler {
public:
    void Init() override {}
    void Uninit() override {}
    void Log(const std::string&, LogLevel, const std::string&) override { throw std::runtime_error("disk on fire"); }
};

// The error leaves the manager's Log uncaught. The handler registered after the failing one has
// had its Init but does not get the message.
TEST_F(LogManagerTest, AFailingHandlerStopsTheRoundAndTheErrorReachesTheCaller) {
    Manager().RegisterLogHandler(std::make_shared<Failing>());
    Manager().RegisterLogHandler(std::make_shared<JournalHandler>("after", journal));
    EXPECT_THROW(Manager().Log("t", LogLevel::Info, "m"), std::runtime_error);
    EXPECT_EQ(journal, std::vector<std::string>{"after.Init"});
}

// A handler that takes itself out while it writes: the round goes on with the others.
class Leaving : public ILogHandler {
public:
    void Init() override {}
    void Uninit() override { ++uninits; }
    void Log(const std::string&, LogLevel, const std::string&) override {
        // Uninit runs while this Log is still on the stack, and the manager's list changes in the
        // middle of its round.
        LogManager::Instance().UnregisterLogHandler(self.lock());
    }
    // Weak, since a shared pointer to itself would keep the handler alive for good.
    std::weak_ptr<Leaving> self;
    int uninits = 0;
};

TEST_F(LogManagerTest, AHandlerMayUnregisterItselfWhileItWrites) {
    auto leaving = std::make_shared<Leaving>();
    // Must be set before the first message, or lock() gives null and the handler can not name
    // itself for removal.
    leaving->self = leaving;
    Manager().RegisterLogHandler(leaving);
    Manager().RegisterLogHandler(std::make_shared<JournalHandler>("b", journal));
    Manager().Log("t", LogLevel::Info, "one");
    Manager().Log("t", LogLevel::Info, "two");
    EXPECT_EQ(leaving->uninits, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"b.Init", "b: t|Info|one", "b: t|Info|two"}));
}

namespace net {
class ReplayLogger final : public Logger<ReplayLogger> {};
}  // namespace net
class Plain final : public Logger<Plain> {};
class CustomLogger final : public Logger<CustomLogger> {
protected:
    std::string GenerateTag() const override { return "custom-tag"; }
};

// The tag is the class name without its namespace and a final "Logger": net::ReplayLogger gives
// Replay, while Plain has nothing to drop. CustomLogger replaces this by overriding GenerateTag.
TEST_F(LogManagerTest, TypedLoggersLogWithTheTagOfTheirClassName) {
    Manager().RegisterLogHandler(std::make_shared<JournalHandler>("h", journal));
    EngineLogger::LogWarning("w");
    net::ReplayLogger::LogDebug("d");
    // Numbered placeholders may repeat an argument: {0} is filled with 3 twice.
    net::ReplayLogger::LogInfoFormat("{0} of {1}, {0} again", 3, "five");
    net::ReplayLogger::LogExceptionFormat("{}", 2.5);
    Plain::LogError("e");
    CustomLogger::LogException("x");
    CustomLogger::Log(LogLevel::Undefined, "u");

    EXPECT_EQ(journal,
              (std::vector<std::string>{"h.Init", "h: Engine|Warning|w", "h: Replay|Debug|d",
                                        "h: Replay|Info|3 of five, 3 again", "h: Replay|Exception|2.5",
                                        "h: Plain|Error|e", "h: custom-tag|Exception|x", "h: custom-tag|Undefined|u"}));
    EXPECT_EQ(EngineLogger::Tag(), "Engine");
}

}  // namespace
}  // namespace logging
