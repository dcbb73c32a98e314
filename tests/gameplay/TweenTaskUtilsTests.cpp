/*
 * Checks how waiting for a tween ends: by completion, at once for a tween that is already over, or
 * by cancellation. The fixture scales one object in its own engine, and the tests run frames by
 * hand and read the task's status between them.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenManager.h"
#include "gameplay/TweenTaskUtils.h"
#include "tasks/TaskErrors.h"
#include "util/Errors.h"

namespace gameplay {
namespace {

class WaitCompleteAsync : public ::testing::Test {
protected:
    engine::tween::Tween Grow(float seconds) { return _tweens.Scale(_target, 2.0f, seconds); }

    // Declaration order matters: `_tweens` and `_target` are initialised from `_engine`, so it has
    // to come first.
    engine::Engine _engine;
    engine::tween::TweenManager& _tweens = engine::tween::TweenManager::Of(_engine);
    engine::Transform& _target = _engine.GetWorld().CreateObject("target").GetTransform();
    tasks::CancellationTokenSource _source;
};

TEST_F(WaitCompleteAsync, ResolvesOnTheFrameCheckAfterTheTweenEnds) {
    const engine::tween::Tween tween = Grow(0.5f);
    const tasks::IKiwoTask<> wait = TweenTaskUtils::WaitCompleteAsync(tween, _source.Token());
    _engine.RunFrames(20);
    EXPECT_EQ(wait.Status(), tasks::KiwoTaskStatus::Pending);
    _engine.RunUntil([&] { return tween.IsComplete(); }, 60);
    // The wait looks at the tween once per frame and may have looked before the tween ended in
    // this one, so it gets one more frame.
    _engine.RunFrame();
    EXPECT_EQ(wait.Status(), tasks::KiwoTaskStatus::Resolved);
}

TEST_F(WaitCompleteAsync, ResolvesAtOnceForACompleteKilledOrMissingTween) {
    engine::tween::Tween complete = Grow(1.0f);
    complete.Complete();
    engine::tween::Tween killed = Grow(1.0f);
    killed.Kill();
    // The default-constructed Tween stands for a missing one. No frame runs, so the task must be
    // resolved on return.
    for (const engine::tween::Tween& tween : {complete, killed, engine::tween::Tween()}) {
        EXPECT_EQ(TweenTaskUtils::WaitCompleteAsync(tween, _source.Token()).Status(), tasks::KiwoTaskStatus::Resolved);
    }
}

TEST_F(WaitCompleteAsync, CancellingTheTokenKillsTheTweenWhereItIsAndRejectsTheWaitAsCancelled) {
    const engine::tween::Tween tween = Grow(1.0f);
    const tasks::IKiwoTask<> wait = TweenTaskUtils::WaitCompleteAsync(tween, _source.Token());
    _engine.RunFrames(30);
    const float reached = _target.LocalScale().x;

    _source.Cancel();
    // Cancel takes effect inside the call: the error and the killed tween are visible before
    // another frame runs.
    EXPECT_TRUE(util::ErrorIs<tasks::TaskCanceledException>(wait.Error()));
    EXPECT_FALSE(tween.IsActive());
    EXPECT_FALSE(tween.IsComplete()) << "killed without completing";
    _engine.RunFrames(60);
    EXPECT_FLOAT_EQ(_target.LocalScale().x, reached);
}

}  // namespace
}  // namespace gameplay
