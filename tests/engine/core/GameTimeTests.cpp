/*
 * Checks how the real time of a frame becomes game time: scaled, capped at a longest frame, held
 * back by a pause, and then spent in fixed steps. Some tests use the game time or a main-thread
 * scope alone. The others run whole engine frames and compare the step counts of a component with
 * the scaled and unscaled clocks of the engine.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/GameTime.h"
#include "util/Errors.h"

namespace engine::testing {
namespace {

using namespace std::chrono_literals;

/// Counts its per-frame and fixed steps.
struct StepCounter : Component {
    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedSteps; }
    int updates = 0;
    int fixedSteps = 0;
};

TEST(GameTime, ScaleIsAFiniteNumberNotNegative) {
    GameTime time;
    // NaN needs its own case, because it compares false with everything and so slips past a plain
    // test for values below zero.
    for (const float bad : {-0.5f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()}) {
        try {
            time.SetScale(bad);
            ADD_FAILURE() << "scale " << bad << " was taken";
        } catch (const util::ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), "scale");
        }
        EXPECT_EQ(time.Scale(), 1.0f) << "a refused scale leaves the old one";
    }
    time.SetScale(0.0f);
    EXPECT_EQ(time.Advance(10ms), Duration::zero()) << "scale 0 stops game time without a pause";
    // The product is far above the cap, so the longest frame comes back in its place.
    time.SetScale(1e30f);
    EXPECT_EQ(time.Advance(10ms), GameTime::LongestFrame);
    EXPECT_THROW(time.Advance(-1ns), util::ArgumentException);
}

TEST(GameTime, AMainThreadScopeWithoutGameTimeCountsItsClock) {
    FrameDriver frames(10ms);
    // With the driver's own game time held at zero, the 3 s read inside the scope can only come
    // from the scope's clock.
    frames.GameTime().SetPaused(true);
    frames.RunFrame();
    EXPECT_EQ(MainThread::CurrentGameTime(), Duration::zero()) << "the driver's own game time";
    {
        SimulatedClock clock;
        WorkQueue queue;
        MainThread::Scope scope(clock, queue);
        clock.Advance(3s);
        EXPECT_EQ(MainThread::CurrentGameTime(), 3s);
    }
    EXPECT_EQ(MainThread::CurrentGameTime(), Duration::zero());
}

TEST(EngineTime, APausedEngineStopsGameTimeAndFixedStepsWhileUpdatesAndRealTimeGoOn) {
    Engine engine({.FrameTime = 20ms});
    auto& counter = engine.GetWorld().CreateObject("counter").AddComponent<StepCounter>();
    engine.RunFrames(5);
    // A fixed step is 20 ms long, as long as a frame here, so five frames give five steps.
    ASSERT_EQ(counter.fixedSteps, 5);

    engine.SetApplicationPaused(true);
    engine.SetApplicationPaused(true);
    engine.RunFrames(5);
    EXPECT_TRUE(engine.IsApplicationPaused());
    EXPECT_EQ(counter.fixedSteps, 5) << "no physics step while paused";
    EXPECT_EQ(counter.updates, 10) << "per-frame steps go on";
    EXPECT_EQ(engine.DeltaTime(), 0.0f);
    EXPECT_FLOAT_EQ(engine.UnscaledDeltaTime(), 0.02f);
    // Game time counts the first five frames, 5 x 20 ms, while real time counts all ten.
    EXPECT_NEAR(engine.TimeSinceStart(), 0.1, 1e-9);
    EXPECT_NEAR(engine.UnscaledTimeSinceStart(), 0.2, 1e-9);
    EXPECT_EQ(MainThread::CurrentGameTime(), 100ms) << "the ambient game time is the engine's";

    // One resume undoes any number of pauses; a second resume changes nothing.
    engine.SetApplicationPaused(false);
    engine.SetApplicationPaused(false);
    engine.RunFrames(5);
    EXPECT_FALSE(engine.IsApplicationPaused());
    EXPECT_EQ(counter.fixedSteps, 10);
    EXPECT_FLOAT_EQ(engine.DeltaTime(), 0.02f);
    EXPECT_NEAR(engine.TimeSinceStart(), 0.2, 1e-9) << "game time goes on from where it stopped";
    EXPECT_NEAR(engine.UnscaledTimeSinceStart(), 0.3, 1e-9);
}

TEST(EngineTime, GameTimeRunsAtTheTimeScale) {
    struct Case {
        float scale;
        int fixedStepsIn20Frames;  // 20 frames of 20 ms
        double gameSeconds;
    };
    // At scale 0.5 a frame adds 10 ms of game time, so a 20 ms step falls due on every second
    // frame, 10 in all. At scale 2 a frame adds 40 ms and takes two steps, 40 in all.
    for (const Case c : {Case{0.5f, 10, 0.2}, Case{2.0f, 40, 0.8}, Case{0.0f, 0, 0.0}}) {
        Engine engine({.FrameTime = 20ms});
        auto& counter = engine.GetWorld().CreateObject("counter").AddComponent<StepCounter>();
        engine.SetTimeScale(c.scale);
        engine.RunFrames(20);
        EXPECT_EQ(counter.fixedSteps, c.fixedStepsIn20Frames) << "scale " << c.scale;
        EXPECT_NEAR(engine.TimeSinceStart(), c.gameSeconds, 1e-9) << "scale " << c.scale;
        EXPECT_FLOAT_EQ(engine.DeltaTime(), 0.02f * c.scale) << "scale " << c.scale;
        EXPECT_NEAR(engine.UnscaledTimeSinceStart(), 0.4, 1e-9) << "scale " << c.scale;
        EXPECT_EQ(engine.FixedDeltaTime(), 0.02f) << "a fixed step keeps its length";
    }
    Engine engine;
    EXPECT_THROW(engine.SetTimeScale(-1.0f), util::ArgumentException);
    EXPECT_EQ(engine.TimeScale(), 1.0f);
}

TEST(EngineTime, APauseFromTheInputHookHoldsInThatFrame) {
    Engine engine({.FrameTime = 20ms});
    auto& counter = engine.GetWorld().CreateObject("counter").AddComponent<StepCounter>();
    engine.InputHook().Add([&] {
        // The count is still 2 while the hook of the third frame runs. The hook comes before game
        // time advances, so the pause already covers this frame.
        if (engine.Frames().FrameCount() == 2) engine.SetApplicationPaused(true);
    });
    engine.RunFrames(3);
    EXPECT_EQ(counter.fixedSteps, 2) << "the third frame, paused by its input, took no step";
    EXPECT_EQ(engine.DeltaTime(), 0.0f);
    EXPECT_EQ(engine.Frames().LastGameDelta(), Duration::zero());
}

}  // namespace
}  // namespace engine::testing
