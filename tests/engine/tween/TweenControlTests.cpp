/*
 * Tests what can be done to a tween once it exists: looping, killing, completing early, losing its
 * target and failing in a callback. Each test builds a fresh engine, runs a counted number of
 * frames and then inspects both the tweened value and the handle. The handle tells two endings
 * apart: a tween that was merely stopped is inactive but not complete, while a finished one is
 * both inactive and complete. Completion counters and flags show that callbacks fire once or not
 * at all.
 */
#include <gtest/gtest.h>

#include "engine/core/ConsoleLog.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "TweenTestSupport.h"
#include "support/ConsoleCapture.h"

namespace engine::tween::testing {
namespace {

TEST(TweenLoops, ACountedLoopPlaysThatManyTimesAndRestartsFromTheStart) {
    TweenFixture fixture;
    Transform& glow = fixture.MakeObject("glow");
    int completions = 0;
    Tween pulse = fixture.tweens.MoveLocal(glow, Vector3(4.0f, 0.0f, 0.0f), 0.5f)
                      .SetEase(Ease::Linear)
                      .SetLoops(3)
                      .OnComplete([&] { ++completions; });
    // The duration covers all loops by default, 3 * 0.5 s; passing false asks for a single loop.
    EXPECT_EQ(pulse.Duration(), 1.5f);
    EXPECT_EQ(pulse.Duration(false), 0.5f);
    fixture.engine.RunFrames(45);  // a quarter into the second loop
    // 45 frames are 0.75 s, which is 0.25 s into the second 0.5 s loop, so x is half of 4.
    EXPECT_NEAR(glow.LocalPosition().x, 2.0f, 1e-3f);
    EXPECT_EQ(completions, 0);
    fixture.engine.RunFrames(44);
    EXPECT_TRUE(pulse.IsActive()) << "not done one frame early";
    fixture.engine.RunFrame();
    EXPECT_TRUE(pulse.IsComplete());
    EXPECT_EQ(completions, 1) << "completion fires at the end of the last loop only";
    EXPECT_EQ(glow.LocalPosition(), Vector3(4.0f, 0.0f, 0.0f));
}

TEST(TweenLoops, RestartIncrementalAndYoyoLoopsDifferInWhereEachLoopStarts) {
    struct Case {
        LoopType type;
        // Expected value after 1.25 s. Restart begins again at 0 and gives 2.5, Incremental
        // carries on from 10 and gives 12.5, Yoyo runs back from 10 and gives 7.5.
        float quarterIntoSecondLoop;
        // Expected value after all three loops. Yoyo ends at 10 because its third loop runs
        // forward again; with an even count it would end back at 0.
        float end;
    };
    // Three loops of 0 -> 10 over 1 s each.
    for (const Case& c : {Case{LoopType::Restart, 2.5f, 10.0f}, Case{LoopType::Incremental, 12.5f, 30.0f},
                          Case{LoopType::Yoyo, 7.5f, 10.0f}}) {
        SCOPED_TRACE(static_cast<int>(c.type));
        TweenFixture fixture;
        float value = 0.0f;
        fixture.tweens.Value([&] { return value; }, [&](float v) { value = v; }, 10.0f, 1.0f)
            .SetEase(Ease::Linear)
            .SetLoops(3, c.type);
        fixture.engine.RunFrames(75);
        EXPECT_NEAR(value, c.quarterIntoSecondLoop, 1e-3f);
        fixture.engine.RunFrames(105);
        EXPECT_FLOAT_EQ(value, c.end);
    }
}

TEST(TweenLoops, AnEndlessLoopPlaysUntilKilled) {
    TweenFixture fixture;
    Transform& glow = fixture.MakeObject("glow");
    bool completed = false;
    Tween spin = fixture.tweens.RotateLocal(glow, EulerDegrees(Vector3(0.0f, 0.0f, 90.0f)), 0.25f)
                     .SetLoops(-1, LoopType::Incremental)
                     .SetEase(Ease::Linear)
                     .OnComplete([&] { completed = true; });
    EXPECT_TRUE(std::isinf(spin.Duration()));
    fixture.engine.RunFrames(600);
    // 600 frames are 40 loops of 90 degrees, 3600 degrees or ten full turns. The absolute dot
    // product is used because a quaternion and its negative describe the same rotation.
    EXPECT_TRUE(spin.IsActive());
    // Ten seconds of quarter turns every 0.25 s: back at a whole number of turns.
    EXPECT_NEAR(std::abs(glm::dot(glow.LocalRotation(), IdentityRotation())), 1.0f, 1e-3f);
    fixture.engine.RunFrames(8);  // 0.1333 s: 48 degrees further
    // 8 / 60 s is 0.5333 of a loop, and 0.5333 * 90 = 48 degrees.
    EXPECT_NEAR(std::abs(glm::dot(glow.LocalRotation(), EulerDegrees(Vector3(0.0f, 0.0f, 48.0f)))), 1.0f, 1e-4f);
    spin.Kill();
    EXPECT_FALSE(spin.IsActive());
    // An endless tween has no last loop, so a plain kill must not be reported as completion.
    EXPECT_FALSE(completed);
    const Quaternion stopped = glow.LocalRotation();
    fixture.engine.RunFrames(10);
    EXPECT_EQ(glow.LocalRotation(), stopped);
}

TEST(TweenKill, KillingStopsWhereItIsAndKillingWithCompleteJumpsToTheEnd) {
    TweenFixture fixture;
    Transform& a = fixture.MakeObject("a");
    Transform& b = fixture.MakeObject("b");
    int completions = 0;
    Tween stop = fixture.tweens.Move(a, Vector3(6.0f), 1.0f).OnComplete([&] { ++completions; });
    Tween finish = fixture.tweens.Move(b, Vector3(6.0f), 1.0f).OnComplete([&] { ++completions; });
    fixture.engine.RunFrames(30);
    // Read back rather than computed, because these tweens use the default ease and are not at 3
    // after half the time. What matters is that this position no longer changes.
    const Vector3 halfway = a.Position();
    stop.Kill();
    finish.Kill(true);
    EXPECT_EQ(b.Position(), Vector3(6.0f));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(stop.IsActive());
    EXPECT_FALSE(stop.IsComplete());
    EXPECT_TRUE(finish.IsComplete());

    // Killing again, or killing a tween that finished, changes nothing and fires nothing.
    stop.Kill(true);
    finish.Kill(true);
    finish.Complete();
    fixture.engine.RunFrames(60);
    EXPECT_EQ(a.Position(), halfway);
    EXPECT_FALSE(stop.IsComplete());
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(fixture.tweens.ActiveCount(), 0u);
}

TEST(TweenKill, CompletingATweenThatHasNotStartedReadsItsStartFirst) {
    TweenFixture fixture;
    int coins = 7;
    std::vector<int> shown;
    Tween count = fixture.tweens.IntValue([&] { return coins; }, [&](int v) { shown.push_back(coins = v); }, 20, 1.0f)
                      .SetDelay(5.0f)
                      .SetLoops(2, LoopType::Incremental);
    // No frame has run and the 5 s delay is still pending, so the start value 7 must be read
    // during this call. One loop adds 20 - 7 = 13, giving 7 + 2 * 13 = 33, and the setter is
    // called once with that final value instead of once per loop.
    count.Complete();
    EXPECT_EQ(shown, std::vector<int>{33}) << "two loops of +13 from 7";
    EXPECT_TRUE(count.IsComplete());
}

TEST(TweenKill, ACallbackMayKillItsOwnTweenOrMakeNewOnes) {
    TweenFixture fixture;
    float value = 0.0f;
    int updates = 0;
    // Both handles are declared before the callback that captures them by reference. The lambda
    // therefore sees the tween assigned below, since it runs only later, during a frame.
    Tween chained;
    Tween tween;
    tween = fixture.tweens.Value([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f).OnUpdate([&] {
        if (++updates == 3) {
            // Killing first leaves the new tween as the only writer of the value. The running
            // update has to cope with its current tween ending and the set of tweens growing while
            // it is at work.
            tween.Kill();
            chained = fixture.tweens.Value([&] { return value; }, [&](float v) { value = v; }, -1.0f, 0.1f);
        }
    });
    fixture.engine.RunFrames(3);
    EXPECT_FALSE(tween.IsActive());
    EXPECT_TRUE(chained.IsActive());
    EXPECT_EQ(chained.Elapsed(), 0.0f) << "made during the update: starts next frame";
    // The 0.1 s tween needs 6 frames, and the killed tween's update count must stay at 3
    // meanwhile.
    fixture.engine.RunFrames(6);
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(value, -1.0f);
}

TEST(TweenKill, KillAllStopsEveryTweenOrCompletesThem) {
    TweenFixture fixture;
    Transform& a = fixture.MakeObject("a");
    Tween first = fixture.tweens.Move(a, Vector3(1.0f), 1.0f);
    Tween second = fixture.tweens.Scale(a, 3.0f, 1.0f);
    // No frame has run yet, so both tweens are completed straight from their unstarted state.
    fixture.tweens.KillAll(true);
    EXPECT_TRUE(first.IsComplete());
    EXPECT_TRUE(second.IsComplete());
    EXPECT_EQ(a.LocalScale(), Vector3(3.0f));
    Tween third = fixture.tweens.Move(a, Vector3(2.0f), 1.0f);
    fixture.tweens.KillAll();
    EXPECT_FALSE(third.IsActive());
    EXPECT_FALSE(third.IsComplete());
}

TEST(TweenTargets, ATweenOfADestroyedObjectDiesQuietlyAtTheNextUpdate) {
    struct Case {
        const char* how;
        bool immediate;
    };
    for (const Case& c : {Case{"marked", false}, Case{"destroyed at once", true}}) {
        SCOPED_TRACE(c.how);
        TweenFixture fixture;
        Transform& runner = fixture.MakeObject("runner");
        Panel& panel = fixture.engine.GetWorld().CreateObject("panel").AddComponent<Panel>();
        bool completed = false;
        Tween move = fixture.tweens.Move(runner, Vector3(5.0f), 1.0f).OnComplete([&] { completed = true; });
        // Both tweens share one flag, so it stays false only if neither of them completes.
        Tween fade = fixture.tweens.Fade(panel, 0.0f, 1.0f).OnComplete([&] { completed = true; });
        fixture.engine.RunFrames(10);
        // The two ways differ in when the object goes away: one frees it during this call, the
        // other only marks it and leaves it to the running frame. The tweens must end the same way
        // in both cases.
        if (c.immediate) {
            fixture.engine.GetWorld().DestroyImmediate(runner.Owner());
            fixture.engine.GetWorld().DestroyImmediate(panel.Owner());
        } else {
            fixture.engine.GetWorld().Destroy(runner.Owner());
            fixture.engine.GetWorld().Destroy(panel.Owner());
        }
        EXPECT_TRUE(move.IsActive()) << "until the next update";
        move.Kill(true);  // completing a tween whose target is gone only kills it
        // The move was killed by hand above, but the fade was left alone, so this update has to
        // find out by itself that its target is gone.
        fixture.engine.RunFrame();
        EXPECT_FALSE(move.IsActive());
        EXPECT_FALSE(fade.IsActive());
        EXPECT_FALSE(move.IsComplete());
        EXPECT_FALSE(fade.IsComplete());
        EXPECT_FALSE(completed);
        fixture.engine.RunFrames(60);
        EXPECT_EQ(fixture.tweens.ActiveCount(), 0u);
    }
}

TEST(TweenTargets, AValueTweenLinkedToAnObjectDiesWithIt) {
    TweenFixture fixture;
    GameObject& counter = fixture.engine.GetWorld().CreateObject("coin counter");
    int shown = 0;
    // A value tween knows only its getter and setter and has no target whose end it could notice.
    // The link gives it an object to share its lifetime with.
    Tween count = fixture.tweens.IntValue([&] { return shown; }, [&](int v) { shown = v; }, 100, 1.0f).SetLink(counter);
    fixture.engine.RunFrames(10);
    fixture.engine.GetWorld().Destroy(counter);
    fixture.engine.RunFrame();  // the frame that frees the object
    // Taken after the frame that frees the object, so the test does not depend on whether the
    // tween still moved within that frame.
    const int last = shown;
    fixture.engine.RunFrames(60);
    EXPECT_FALSE(count.IsActive());
    EXPECT_EQ(shown, last);
    EXPECT_LT(shown, 100);
}

TEST(TweenTargets, ATweenOfAnObjectDestroyedLateInTheFrameNeverTouchesItAgain) {
    // Destroyed in a late step, after the tweens ran: the object is freed at the end of that
    // frame, and the next update must notice without reading it (the sanitizer build checks).
    struct LateDestroyer : Component {
        void LateUpdate() override {
            // The fifth late step asks for the destruction of the object this component sits on.
            if (++frames == 5) GetWorld().Destroy(Owner());
        }
        int frames = 0;
    };
    TweenFixture fixture;
    Transform& runner = fixture.MakeObject("runner");
    runner.Owner().AddComponent<LateDestroyer>();
    Tween move = fixture.tweens.Move(runner, Vector3(5.0f), 1.0f);
    // Five frames lead up to the destruction; the sixth is the first update that meets the freed
    // target.
    fixture.engine.RunFrames(6);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(move.IsComplete());
}

TEST(TweenKill, AThrowingCallbackIsLoggedAndTheOtherTweensPlayOn) {
    TweenFixture fixture;
    // Must exist before the frame runs in order to catch what the failing callback logs.
    testsupport::ConsoleCapture log;
    float value = 0.0f;
    int frames = 0;
    // Created before the steady tween and so updated ahead of it, which makes its exception cut
    // off the steady tween's first update.
    Tween broken = fixture.tweens.Value([] { return 0.0f; }, [](float) {}, 1.0f, 0.5f).OnUpdate([] {
        throw std::runtime_error("broken popup");
    });
    Tween steady = fixture.tweens.Value([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f).OnUpdate([&] {
        ++frames;
    });
    EXPECT_NO_THROW(fixture.engine.RunFrame());
    const std::vector<std::string> logged = log.Of(LogType::Exception);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("broken popup"), std::string::npos);
    EXPECT_FALSE(broken.IsActive()) << "the tween that threw stops";
    // These frames make 61 in total. The steady tween missed the first, so its 60 updates fall on
    // frames 2 to 61, exactly the one second it needs.
    fixture.engine.RunFrames(60);
    EXPECT_TRUE(steady.IsComplete());
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(frames, 60) << "the frame that threw skipped the tweens after the broken one";
}

}  // namespace
}  // namespace engine::tween::testing
