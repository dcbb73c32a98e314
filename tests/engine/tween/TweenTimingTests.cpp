/*
 * Tests how tweens follow the clock: on which frame they end, how pauses, time scale and delays
 * shift them, and in which order callbacks arrive. The engine steps 1/60 s per frame, so expected
 * values come from counting frames. Two tests look at the manager itself, once as the engine's
 * own, created on request and gone with the engine, and once standing alone and updated by hand.
 * The last one collects the settings that are refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TweenTestSupport.h"
#include "util/Errors.h"

namespace engine::tween::testing {
namespace {

TEST(TweenTiming, AOneSecondTweenAtSixtyFramesPerSecondEndsOnFrameSixtyAtItsExactEndValue) {
    TweenFixture fixture;
    Transform& runner = fixture.MakeObject("runner", Vector3(1.0f, 2.0f, 3.0f));
    // These numbers have no exact float form. Computing start + (end - start) * 1 may miss them by
    // a rounding step, so the exact comparison at the end requires the end value itself to be
    // written.
    const Vector3 to(10.1f, -3.7f, 0.3f);
    int completions = 0;
    Tween move = fixture.tweens.Move(runner, to, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    EXPECT_EQ(move.Duration(), 1.0f);

    // Sixty steps of 1/60 s need not add up to exactly 1 in floating point. Checking both frame 59
    // and frame 60 catches an ending that slips by a frame either way.
    fixture.engine.RunFrames(59);
    EXPECT_TRUE(move.IsActive());
    EXPECT_FALSE(move.IsComplete());
    EXPECT_NE(runner.Position(), to);
    EXPECT_NEAR(move.Elapsed(), 59.0f / 60.0f, 1e-5f);
    EXPECT_NEAR(runner.Position().x, 1.0f + (10.1f - 1.0f) * 59.0f / 60.0f, 1e-4f) << "linear on the way";

    fixture.engine.RunFrame();
    EXPECT_FALSE(move.IsActive());
    EXPECT_TRUE(move.IsComplete());
    EXPECT_EQ(runner.Position(), to) << "the end value is exact";
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(move.Elapsed(), 1.0f);
    EXPECT_EQ(fixture.tweens.ActiveCount(), 0u);

    fixture.engine.RunFrames(10);
    EXPECT_EQ(completions, 1) << "completion fires once";
}

TEST(TweenTiming, APauseHoldsTweensAndTheirDelaysAndATimeScaleSlowsThem) {
    TweenFixture fixture;
    Transform& runner = fixture.MakeObject("runner");
    Tween move = fixture.tweens.MoveLocal(runner, Vector3(6.0f, 0.0f, 0.0f), 1.0f).SetEase(Ease::Linear);
    Tween waiting = fixture.tweens.Scale(runner, 2.0f, 1.0f).SetDelay(0.5f);
    fixture.engine.RunFrames(15);
    // An assertion that stops the test, because the checks that follow build on this position.
    ASSERT_NEAR(runner.LocalPosition().x, 1.5f, 1e-4f);

    fixture.engine.SetApplicationPaused(true);
    fixture.engine.RunFrames(120);
    EXPECT_NEAR(runner.LocalPosition().x, 1.5f, 1e-4f);
    // The 120 paused frames would be two seconds of play; elapsed time stays at the 15 frames from
    // before the pause.
    EXPECT_NEAR(move.Elapsed(), 0.25f, 1e-5f);
    EXPECT_EQ(runner.LocalScale(), Vector3(1.0f)) << "a tween's own delay waits too";

    fixture.engine.SetApplicationPaused(false);
    fixture.engine.RunFrames(15);
    EXPECT_NEAR(runner.LocalPosition().x, 3.0f, 1e-4f) << "it goes on from where it stopped";
    // The second tween has now used up its 0.5 s delay, 15 frames before the pause and 15 after
    // it, and still has its full second to play.
    EXPECT_TRUE(waiting.IsActive());

    fixture.engine.SetTimeScale(0.5f);
    fixture.engine.RunFrames(30);  // a quarter second of game time
    // 30 frames at half speed add 0.25 s, and 6 * 0.25 = 1.5 on top of 3 gives 4.5.
    EXPECT_NEAR(runner.LocalPosition().x, 4.5f, 1e-4f);
}

TEST(TweenTiming, ADelayWaitsBeforeReadingTheStartValue) {
    TweenFixture fixture;
    Transform& popup = fixture.MakeObject("popup");
    Tween grow = fixture.tweens.Scale(popup, 2.0f, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
    fixture.engine.RunFrames(15);
    EXPECT_TRUE(grow.IsActive());
    EXPECT_EQ(grow.Elapsed(), 0.0f);
    popup.SetLocalScale(Vector3(0.5f));  // moved during the delay: the tween starts from here
    fixture.engine.RunFrames(15 + 15);   // the delay, then half the tween
    // Halfway from 0.5 to 2 is 1.25. Had the start been read when the tween was created, at scale
    // 1, this would be 1.5.
    EXPECT_NEAR(popup.LocalScale().x, 1.25f, 1e-4f);
    fixture.engine.RunFrames(15);
    EXPECT_TRUE(grow.IsComplete());
    EXPECT_EQ(popup.LocalScale(), Vector3(2.0f));
}

TEST(TweenTiming, UpdateCallbacksRunEveryFrameAndCompletionLast) {
    TweenFixture fixture;
    std::vector<std::string> log;
    float value = 0.0f;
    fixture.tweens.Value([&] { return value; }, [&](float v) { value = v; }, 1.0f, 0.05f)
        .OnUpdate([&] { log.push_back("update " + std::to_string(value)); })
        .OnComplete([&] { log.push_back("complete"); });
    // Two frames more than the tween needs, so that a callback running on after completion would
    // show up as extra log entries.
    fixture.engine.RunFrames(5);
    ASSERT_EQ(log.size(), 4u) << "three frames of 1/60 s cover 0.05 s";
    // The last update already sees the exact end value, so a callback can rely on it before
    // completion is reported.
    EXPECT_EQ(log[2], "update " + std::to_string(1.0f));
    EXPECT_EQ(log[3], "complete");
}

TEST(TweenTiming, TheEnginesManagerIsMadeOnceAndGoesWithTheEngine) {
    // Held by pointer so that the engine can be destroyed in the middle of the test while the
    // tween handle lives on.
    auto engine = std::make_unique<Engine>();
    TweenManager& manager = TweenManager::Of(*engine);
    EXPECT_EQ(&TweenManager::Of(*engine), &manager);
    EXPECT_EQ(&TweenManager::Current(), &manager);
    engine->GetWorld().UnloadScenes();
    EXPECT_EQ(&TweenManager::Of(*engine), &manager) << "kept across scene loads";
    float value = 0.0f;
    // Ten seconds long and never advanced, so it is certainly unfinished when the engine goes. Its
    // handle must then answer without the manager that made it.
    Tween tween = manager.Value([&] { return value; }, [&](float v) { value = v; }, 1.0f, 10.0f);
    engine.reset();
    EXPECT_FALSE(tween.IsActive()) << "the manager went with the engine and took its tweens";
    EXPECT_FALSE(tween.IsComplete());
    tween.Kill(true);  // a safe no-op on the handle that outlived them
    EXPECT_FALSE(tween.IsComplete());

    Engine next;
    EXPECT_EQ(TweenManager::Of(next).ActiveCount(), 0u) << "a new engine gets a fresh manager";
}

TEST(TweenTiming, AManagerOfItsOwnRunsWhenUpdated) {
    TweenManager manager;
    float value = 0.0f;
    Tween tween = manager.Value([&] { return value; }, [&](float v) { value = v; }, 4.0f, 1.0f).SetEase(Ease::Linear);
    // Without an engine nobody advances this manager, and the caller passes the elapsed seconds
    // itself. A quarter of the way from 0 to 4 is 1.
    manager.Update(0.25f);
    EXPECT_FLOAT_EQ(value, 1.0f);
    // 0.25 + 0.75 is exactly 1 in floating point, so the tween ends in this call.
    manager.Update(0.75f);
    EXPECT_EQ(value, 4.0f);
    EXPECT_TRUE(tween.IsComplete());
}

TEST(TweenTiming, BadSettingsAreRejected) {
    TweenFixture fixture;
    Transform& runner = fixture.MakeObject();
    EXPECT_THROW(fixture.tweens.Move(runner, Vector3(1.0f), -1.0f), util::ArgumentException);
    Tween tween = fixture.tweens.Move(runner, Vector3(1.0f), 1.0f);
    EXPECT_THROW(tween.SetDelay(-0.1f), util::ArgumentException);
    EXPECT_THROW(tween.SetLoops(0), util::ArgumentException);
    // -1 is the one negative count accepted, meaning endless; 0 and other negative counts are
    // refused.
    EXPECT_THROW(tween.SetLoops(-2), util::ArgumentException);
    EXPECT_THROW(fixture.tweens.Shake(runner, 1.0f, 1.0f, 0.0f), util::ArgumentException);
    EXPECT_THROW(fixture.tweens.Value(
                     nullptr, [](float) {}, 1.0f, 1.0f),
                 util::ArgumentNullException);
    // A handle that refers to no tween can be asked about its state and killed without effect, but
    // changing a setting on it throws, since there is nothing to apply it to.
    Tween empty;
    EXPECT_FALSE(empty.IsActive());
    EXPECT_NO_THROW(empty.Kill());
    EXPECT_THROW(empty.SetEase(Ease::Linear), util::InvalidOperationException);
}

}  // namespace
}  // namespace engine::tween::testing
