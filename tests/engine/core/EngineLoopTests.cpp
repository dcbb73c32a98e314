/*
 * Runs whole engine frames and checks the order, number and timing of their steps. Hooks,
 * components and a step probe write to the recorder's static log, which the tests compare with the
 * expected sequence; because that log outlives each engine, it is cleared before use. Other tests
 * count fixed steps at several frame rates, repeat random draws from a seed, and measure how long
 * real-time frames wait.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineTestSupport.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "util/Errors.h"

namespace engine::testing {
namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

/// Logs its steps and, in its first per-frame step, posts work and destroys a component.
class FrameProbe : public Component {
public:
    void FixedUpdate() override { Recorder::Log().push_back("FixedUpdate"); }
    void Update() override {
        Recorder::Log().push_back("Update");
        // Runs once only: from the second frame on the recorder has been destroyed, so there would
        // be no component left to look up and dereference.
        if (_frame++ == 0) {
            MainThread::Post([] { Recorder::Log().push_back("queued work"); });
            GetWorld().Destroy(*Owner().GetComponent<Recorder>());
        }
    }
    void LateUpdate() override { Recorder::Log().push_back("LateUpdate"); }

private:
    int _frame = 0;
};

TEST(EngineLoop, AFrameRunsItsStepsInTheirOrder) {
    Recorder::Log().clear();
    Engine engine({.FrameTime = 50ms});
    engine.InputHook().Add([] { Recorder::Log().push_back("input"); });
    engine.PhysicsHook().Add([] { Recorder::Log().push_back("physics"); });
    engine.LateHook().Add([] { Recorder::Log().push_back("late hook"); });
    engine.DrawHook().Add([] { Recorder::Log().push_back("draw"); });
    GameObject& object = engine.GetWorld().CreateObject("probe");
    object.AddComponent<FrameProbe>();
    object.AddComponent<Recorder>("recorder");
    // Setting up the object can already write life-cycle steps, and the expected list covers
    // nothing but the frame itself.
    Recorder::Log().clear();

    engine.RunFrame();  // 50 ms: two fixed steps, 10 ms carried over
    // The recorder, marked for destruction during the per-frame step, still takes the rest of
    // the frame's steps and goes at its end.
    EXPECT_EQ(Recorder::Log(),
              (Log{"input", "recorder.Start", "FixedUpdate", "recorder.FixedUpdate", "physics", "FixedUpdate",
                   "recorder.FixedUpdate", "physics", "Update", "recorder.Update", "queued work", "late hook",
                   "LateUpdate", "recorder.LateUpdate", "draw", "recorder.OnDisable", "recorder.OnDestroy"}));
    Recorder::Log().clear();
    ConsoleLog::SetEcho(false);
    engine.InputHook().Add([] { throw std::runtime_error("input failed"); });
    // The 10 ms left from the first frame plus 50 ms make 60 ms, which is three fixed steps of 20
    // ms with nothing carried over.
    engine.RunFrame();  // 60 ms accumulated: three fixed steps; the failing hook is logged, not fatal
    ConsoleLog::SetEcho(true);
    EXPECT_EQ(std::count(Recorder::Log().begin(), Recorder::Log().end(), "FixedUpdate"), 3);
    EXPECT_FLOAT_EQ(engine.DeltaTime(), 0.05f);
    // Two frames of 50 ms have run, and the failing hook did not keep the second from counting.
    EXPECT_NEAR(engine.TimeSinceStart(), 0.1, 1e-9);
}

/// Writes the steps it is told of into the recorder's log.
class LoggingStepProbe : public FrameStepProbe {
public:
    void StepBegins(FrameStep step) override {
        // Indexed by the numeric value of the step, so the names must stand in the order of the
        // FrameStep enumerators; a new step needs its name at the matching place.
        static constexpr const char* names[] = {"[input]", "[fixed]", "[physics]", "[update]",
                                                "[queue]", "[late]",  "[draw]",    "[destroy]"};
        Recorder::Log().push_back(names[static_cast<int>(step)]);
    }
    void FrameEnds() override { Recorder::Log().push_back("[end]"); }
};

TEST(EngineLoop, AStepProbeIsToldWhereEachStepBeginsAndChangesNothing) {
    Recorder::Log().clear();
    Engine engine({.FrameTime = 50ms});
    LoggingStepProbe probe;
    engine.SetFrameStepProbe(&probe);
    engine.InputHook().Add([] { Recorder::Log().push_back("input"); });
    engine.PhysicsHook().Add([] { Recorder::Log().push_back("physics"); });
    engine.LateHook().Add([] { Recorder::Log().push_back("late hook"); });
    engine.DrawHook().Add([] { Recorder::Log().push_back("draw"); });
    GameObject& object = engine.GetWorld().CreateObject("probe");
    object.AddComponent<FrameProbe>();
    object.AddComponent<Recorder>("recorder");
    Recorder::Log().clear();

    engine.RunFrame();  // two fixed steps, as in the frame without a probe
    // Without the bracketed entries this is the same sequence as in the test above. The fixed and
    // physics marks appear twice because they are reported per fixed step, and recorder.Start
    // falls inside the first fixed step.
    EXPECT_EQ(Recorder::Log(), (Log{"[input]",
                                    "input",
                                    "[fixed]",
                                    "recorder.Start",
                                    "FixedUpdate",
                                    "recorder.FixedUpdate",
                                    "[physics]",
                                    "physics",
                                    "[fixed]",
                                    "FixedUpdate",
                                    "recorder.FixedUpdate",
                                    "[physics]",
                                    "physics",
                                    "[update]",
                                    "Update",
                                    "recorder.Update",
                                    "[queue]",
                                    "queued work",
                                    "[late]",
                                    "late hook",
                                    "LateUpdate",
                                    "recorder.LateUpdate",
                                    "[draw]",
                                    "draw",
                                    "[destroy]",
                                    "recorder.OnDisable",
                                    "recorder.OnDestroy",
                                    "[end]"}));

    engine.SetFrameStepProbe(nullptr);
    Recorder::Log().clear();
    engine.RunFrame();
    EXPECT_EQ(std::count_if(Recorder::Log().begin(), Recorder::Log().end(),
                            [](const std::string& entry) { return entry.front() == '['; }),
              0)
        << "a probe taken away is told nothing more";
    // The absence of marks proves something only if the frame really ran, so an ordinary step is
    // looked for as well.
    EXPECT_NE(std::find(Recorder::Log().begin(), Recorder::Log().end(), "Update"), Recorder::Log().end());
}

TEST(EngineLoop, HookWorkAddedWhileRunningStartsNextFrameAndRemovedWorkStopsAtOnce) {
    Engine engine;
    std::vector<std::string> runs;
    FrameHook::Id second = 0;
    int frame = 0;
    // Frame 1 logs "first" and adds the second callback, which has to wait. Frame 2 logs both. In
    // frame 3 the first callback removes the second before its turn, so "first" stands alone there
    // and again in frame 4.
    engine.LateHook().Add([&] {
        runs.push_back("first");
        if (++frame == 1) second = engine.LateHook().Add([&] { runs.push_back("second"); });
        if (frame == 3) engine.LateHook().Remove(second);
    });
    engine.RunFrames(4);
    EXPECT_EQ(runs, (std::vector<std::string>{"first", "first", "second", "first", "first"}));
}

TEST(EngineLoop, FixedStepsFollowTheTimeThatPassedAtAnyFrameRate) {
    struct Counter : Component {
        void FixedUpdate() override { ++steps; }
        int steps = 0;
    };
    for (const Duration frame : {Duration(1'000'000'000 / 60), Duration(1'000'000'000 / 30), Duration(5ms)}) {
        Engine engine({.FrameTime = frame});
        Counter& counter = engine.GetWorld().CreateObject("c").AddComponent<Counter>();
        // The small tolerance absorbs floating-point error in the elapsed seconds, so that 400
        // frames of 5 ms count as two seconds.
        engine.RunUntil([&] { return engine.TimeSinceStart() >= 2.0 - 1e-9; }, 10'000);
        // One step of leeway is needed because the frame lengths are cut to whole nanoseconds.
        // Sixty frames of 33,333,333 ns fall just short of two seconds, so a 61st runs and time
        // reaches about 2.033 s, enough for 101 steps.
        EXPECT_NEAR(counter.steps, 100, 1) << "two seconds are a hundred fixed steps";
    }
    // One second would hold 50 fixed steps of 20 ms; the cap limits how many run in a single
    // frame.
    Engine slow({.FrameTime = 1s});
    Counter& counter = slow.GetWorld().CreateObject("c").AddComponent<Counter>();
    slow.RunFrame();
    EXPECT_EQ(counter.steps, Engine::MaxFixedStepsPerFrame) << "a long frame does not snowball";
}

TEST(EngineLoop, TheSeedRepeatsTheRandomSource) {
    const auto draws = [](std::uint64_t seed) {
        // Constructing an engine seeds the random source that the static Random calls draw from,
        // so each call of this lambda starts the sequence afresh.
        Engine engine({.Seed = seed});
        std::vector<int> values;
        for (int i = 0; i < 8; ++i) values.push_back(Random::Range(0, 1000));
        return values;
    };
    EXPECT_EQ(draws(7), draws(7));
    EXPECT_NE(draws(7), draws(8));
    // A range whose ends are equal yields that value.
    EXPECT_EQ(Random::Range(5, 5), 5);
    const float value = Random::Range(1.0f, 2.0f);
    EXPECT_TRUE(value >= 1.0f && value <= 2.0f);
}

TEST(EngineLoop, TheRealClockWaitsForTheFrameSlot) {
    Engine engine({.RealTime = true, .TargetFrameRate = 100});
    const Duration start = engine.Frames().CurrentClock().Monotonic();
    engine.RunFrames(3);
    // At 100 frames per second a slot lasts 10 ms, so three frames take about 30 ms; the bound
    // leaves 5 ms of slack. There is no upper bound, since a busy machine may take longer.
    EXPECT_GE(engine.Frames().CurrentClock().Monotonic() - start, 25ms);
    EXPECT_FALSE(engine.Frames().IsSimulated());
    EXPECT_GT(engine.DeltaTime(), 0.0f);
    EXPECT_EQ(engine.Frames().TargetFrameRate(), 100);

    // A lower rate widens the slot from the next frame on.
    engine.Frames().SetTargetFrameRate(20);
    // This frame takes the new rate into effect, and the time is taken after it, so the measured
    // frame is a full 50 ms slot, checked with 5 ms of slack.
    engine.RunFrame();
    const Duration slower = engine.Frames().CurrentClock().Monotonic();
    engine.RunFrame();
    EXPECT_GE(engine.Frames().CurrentClock().Monotonic() - slower, 45ms);
    EXPECT_THROW(engine.Frames().SetTargetFrameRate(-1), util::ArgumentException);
}

}  // namespace
}  // namespace engine::testing
