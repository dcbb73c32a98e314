/*
 * Checks when a timeout module fires, with both ticks and time in the test's hands. Time moves
 * only when a test changes the date provider's `now`, and the module notices it on a tick or when
 * `TimeoutReached` is called. Firing also stops the module, which lets go of the tick source until
 * it is started again. The last test replaces the manual providers with the engine's frames and
 * clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "http/TimeoutModule.h"
#include "tasks/TaskTestSupport.h"

namespace http {
namespace {

using namespace std::chrono_literals;
using tasks::testing::Message;
using tasks::testing::ParamOf;
using tasks::testing::Raised;

struct ManualTicks final : ITickProvider {
    util::Event<>& OnTick() override { return tick; }
    util::Event<> tick;
};

struct ManualDate final : IDateProvider {
    std::chrono::system_clock::time_point GetCurrentTime() override { return now; }
    // Starting well past the epoch leaves room for the case that turns the clock back.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point{} + 1000h;
};

/// A module that refreshes on activity and records its hooks.
class ActivityTimeout final : public TimeoutModuleBase {
public:
    using TimeoutModuleBase::TimeoutModuleBase;
    // Stands for activity: the span is counted again from the current time, and an inactive module
    // raises.
    void Touch() { UpdateTime(); }
    // Records the hooks in call order, so tests can see that a time-out stops the module through
    // the same hook as `Stop`.
    std::vector<std::string> hooks;

protected:
    void StartInternal() override { hooks.push_back("start"); }
    void StopInternal() override { hooks.push_back("stop"); }
};

class TimeoutModuleTest : public ::testing::Test {
protected:
    std::shared_ptr<ManualTicks> ticks = std::make_shared<ManualTicks>();
    std::shared_ptr<ManualDate> date = std::make_shared<ManualDate>();
    // Must stay below `ticks` and `date`, from which it is initialized.
    ActivityTimeout module{ticks, date, 100};
    int fired = 0;

    void SetUp() override {
        module.OnTimeout().Subscribe([this] { ++fired; });
    }
};

TEST_F(TimeoutModuleTest, FiresOnTheFirstTickAWholeTimeoutAfterTheLastActivity) {
    // The clock advances first, then the step ticks or touches, so a tick sees the time of its own
    // step.
    struct Step {
        std::chrono::microseconds advance;
        bool touch = false;  ///< activity instead of a tick
    };
    struct Case {
        std::string name;
        std::uint32_t timeout;
        std::vector<Step> steps;
        int firesAt;  ///< index of the step whose tick fires, -1 for none
    };
    // Spans are compared in whole milliseconds: 99999us counts as 99 and does not fire, and 1us
    // more makes 100. With the clock going back, the steps reach -50, 70 and 100 ms, so the last
    // one, index 2, fires. With activity at 90 ms, the tick at 180 sees only 90 and the one at 190
    // sees 100, at index 3.
    const std::vector<Case> cases = {
        {"zero fires on the first tick", 0, {{0us}}, 0},
        {"exactly the timeout", 100, {{50ms}, {49ms}, {1ms}}, 2},
        {"a fraction short counts whole milliseconds", 100, {{99999us}, {0us}}, -1},
        {"the fraction completes it", 100, {{99999us}, {1us}}, 1},
        {"time passing without ticks is seen on the next tick", 100, {{0us}, {500ms}}, 1},
        {"activity counts the span again", 100, {{90ms}, {0us, true}, {90ms}, {10ms}}, 3},
        {"a clock that goes back waits", 100, {{-50ms}, {120ms}, {30ms}}, 2},
        {"the largest timeout", UINT32_MAX, {{std::chrono::milliseconds(UINT32_MAX) - 1ms}, {1ms}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one module, and one that did not fire leaves it active. Without the
        // reset, the next `Start` would raise as a double start.
        module.Reset();
        fired = 0;
        module.SetTimeout(c.timeout);
        module.Start();
        int firedAt = -1;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            date->now += c.steps[i].advance;
            if (c.steps[i].touch) {
                module.Touch();
            } else {
                ticks->tick.Invoke();
            }
            // Keeps the index of the first firing only; a second one would show in the count
            // checked after the loop.
            if (fired == 1 && firedAt < 0) firedAt = static_cast<int>(i);
        }
        EXPECT_EQ(firedAt, c.firesAt);
        EXPECT_LE(fired, 1);
        EXPECT_EQ(module.Active(), c.firesAt < 0);
    }
}

TEST_F(TimeoutModuleTest, AFiredModuleStaysReachedAndInactiveUntilResetOrStart) {
    module.Start();
    date->now += 100ms;
    ticks->tick.Invoke();
    ASSERT_EQ(fired, 1);
    EXPECT_FALSE(module.Active());
    EXPECT_EQ(ticks->tick.Count(), 0u);  // let go of the tick source
    EXPECT_EQ(module.hooks, (std::vector<std::string>{"start", "stop"}));

    date->now += 1h;
    ticks->tick.Invoke();
    EXPECT_TRUE(module.TimeoutReached());
    // Asked twice on purpose: the answer must stay true without raising the event again, as the
    // count of 1 below shows.
    EXPECT_TRUE(module.TimeoutReached());
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(Message(Raised([&] { module.Touch(); })), "Try to update TimeoutModule in passive state");

    module.Start();  // counts from now and forgets the earlier time-out
    EXPECT_FALSE(module.TimeoutReached());
    date->now += 100ms;
    ticks->tick.Invoke();
    EXPECT_EQ(fired, 2);
    module.Reset();
    EXPECT_FALSE(module.TimeoutReached());
}

TEST_F(TimeoutModuleTest, TimeoutReachedChecksTheClockWithoutATick) {
    module.Start();
    date->now += 99ms;
    EXPECT_FALSE(module.TimeoutReached());
    EXPECT_TRUE(module.Active());
    date->now += 1ms;
    // Asking is enough to fire: the event is raised and the module stops, although no tick has
    // come.
    EXPECT_TRUE(module.TimeoutReached());
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(module.Active());
}

TEST_F(TimeoutModuleTest, StartStopAndResetRules) {
    module.Start();
    EXPECT_EQ(Message(Raised([&] { module.Start(); })), "TimeoutModule double start attempt");
    EXPECT_TRUE(module.Active());
    EXPECT_EQ(ticks->tick.Count(), 1u);  // the failed start did not subscribe again

    module.Stop();
    // Stopping or resetting an inactive module does nothing, so the hooks show a single "stop"
    // after three calls.
    module.Stop();
    module.Reset();
    EXPECT_EQ(module.hooks, (std::vector<std::string>{"start", "stop"}));
    date->now += 1h;
    ticks->tick.Invoke();
    EXPECT_EQ(fired, 0);
    // An hour has passed, yet the answer is false: a stopped module that did not fire does not
    // count the time since its start.
    EXPECT_FALSE(module.TimeoutReached());

    module.Start();
    module.Reset();  // stops an active module
    EXPECT_FALSE(module.Active());
    EXPECT_EQ(ticks->tick.Count(), 0u);
}

TEST(TimeoutModuleConstruction, NamesTheAbsentProvider) {
    auto ticks = std::make_shared<ManualTicks>();
    auto date = std::make_shared<ManualDate>();
    EXPECT_EQ(ParamOf(Raised([&] { TimeoutModule(nullptr, date); })), "tickProvider");
    EXPECT_EQ(ParamOf(Raised([&] { TimeoutModule(ticks, nullptr); })), "timeProvider");
}

TEST(TimeoutModuleLifetime, ADestroyedModuleLeavesTheTickSourceAlone) {
    auto ticks = std::make_shared<ManualTicks>();
    {
        // Destroyed while still active, with no call to `Stop`. The time-out of 0 would make it
        // fire on the very next tick if its subscription were left behind.
        TimeoutModule module(ticks, std::make_shared<ManualDate>(), 0);
        module.Start();
        ASSERT_EQ(ticks->tick.Count(), 1u);
    }
    EXPECT_EQ(ticks->tick.Count(), 0u);
    ticks->tick.Invoke();  // must not reach the destroyed module
}

// On the engine's frame loop and simulated clock: the module fires in the first frame whose
// time is a whole time-out after the start.
TEST(TimeoutModuleOnEngine, FiresInTheFirstFrameAtOrPastTheTimeout) {
    engine::ConsoleLog::SetEcho(false);
    {
        engine::Engine engine(engine::EngineOptions{.FrameTime = 16ms});
        // A reference into the engine, so what uses the clock is declared after the engine and
        // goes away before it.
        auto& clock = engine.Frames().CurrentClock();
        auto ticks = std::make_shared<EngineFrameTickProvider>(engine);
        TimeoutModule module(ticks, std::make_shared<ClockDateProvider>(clock), 100);
        std::optional<std::chrono::system_clock::time_point> firedAt;
        module.OnTimeout().Subscribe([&] { firedAt = clock.Now().Utc; });

        const auto start = clock.Now().Utc;
        module.Start();
        EXPECT_TRUE(engine.RunUntil([&] { return firedAt.has_value(); }, 100));
        ASSERT_TRUE(firedAt);
        EXPECT_GE(*firedAt - start, 100ms);
        // With frames of 16 ms, six give 96 ms, which is too early, and the seventh gives 112. The
        // upper bound is the time-out plus one frame.
        EXPECT_LT(*firedAt - start, 116ms);
        // Further frames must neither restart the module nor make it forget that it has fired.
        engine.RunFrames(10);
        EXPECT_TRUE(module.TimeoutReached());
        EXPECT_FALSE(module.Active());
    }
    engine::ConsoleLog::SetEcho(true);
}

}  // namespace
}  // namespace http
