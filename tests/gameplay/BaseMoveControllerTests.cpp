/*
 * Drives a runner on a physics floor through whole frames and checks its steps, turns, stops,
 * falls, respawns and blinking. A test builds a MovementRig with one CountingMoveController, gives
 * a command such as MoveTo, StopMove or Respawn, and advances game time. Results are read from the
 * transform, the animator's flags and states, and the runner's Falls and Respawns counters. Drop
 * packages a runner that keeps heading over an edge, for the tests that need a real fall or an
 * early end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "MovementTestSupport.h"
#include "tasks/KiwoTasksUtilities.h"
#include "util/Errors.h"

namespace gameplay::testing {
namespace {

using engine::Vector3;

/// Horizontal distance between two points.
float Across(const Vector3& a, const Vector3& b) { return glm::length(Vector3(a.x - b.x, 0.0f, a.z - b.z)); }

TEST(BaseMoveController, OneStepMovesAtMostTheSpeedTimesTheMultiplierAndNeverPastTheTarget) {
    struct Case {
        const char* name;
        Vector3 offset;    ///< target minus start
        float multiplier;  ///< eased to before the step
        float expected;    ///< distance covered in one step
        // The Run flag straight after the step. It follows the distance left, not the motion: 3 m
        // away with a zero multiplier gives true though nothing moves, while 0.04 m away gives
        // false though the runner still covers the 0.04 m.
        bool running;
    };
    const std::vector<Case> cases = {
        {"far ahead: a full step", {3.0f, 0.0f, 0.0f}, 1.0f, 0.1f, true},
        {"far, at half speed", {0.0f, 0.0f, -3.0f}, 0.5f, 0.05f, true},
        {"far, at double speed", {2.0f, 0.0f, 2.0f}, 2.0f, 0.2f, true},
        {"closer than a step: stops on it", {0.06f, 0.0f, 0.0f}, 1.0f, 0.06f, true},
        {"within the braking distance", {0.0f, 0.0f, 0.04f}, 1.0f, 0.04f, false},
        {"stopped by a zero multiplier", {3.0f, 0.0f, 0.0f}, 0.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementRig rig;
        rig.Ground(Vector3(0.0f), Vector3(20.0f, 1.0f, 20.0f));
        auto& runner = rig.Runner<CountingMoveController>(Vector3(0.0f));
        runner.ChangeSpeedMultiplier(c.multiplier, 0.0f);
        rig.RunSeconds(0.5);  // settles on the ground; the multiplier is set
        ASSERT_FLOAT_EQ(runner.SpeedMultiplier(), c.multiplier);
        const Vector3 start = runner.GetTransform().Position();
        runner.MoveTo(start + c.offset);
        rig.Engine().RunFrame();  // one fixed step
        const Vector3 after = runner.GetTransform().Position();
        EXPECT_NEAR(Across(after, start), c.expected, 2e-3f);
        // Along with the distance covered, this bounds the direction. At half speed 3 m minus 0.05
        // m leaves 2.95 m; a sideways step of 0.05 m would leave just over 3 m and fail. When the
        // runner stops on the target the bound is the tolerance alone.
        EXPECT_LE(Across(after, start + c.offset), std::max(0.0f, glm::length(c.offset) - c.expected) + 2e-3f)
            << "moved toward the target";
        EXPECT_NEAR(after.y, start.y, 1e-2f) << "stays on the ground";
        EXPECT_EQ(runner.Animator()->GetBool("Run"), c.running);
        // Half speed is the slowest moving case: 3 m in steps of 0.05 m takes 60 fixed steps. A
        // runner that overshot and swung around its target would miss the arrival check below.
        rig.RunSeconds(2.0);
        EXPECT_EQ(runner.Falls, 0);
        if (c.multiplier > 0.0f) {
            EXPECT_NEAR(Across(runner.GetTransform().Position(), start + c.offset), 0.0f, 2e-3f) << "arrived and stays";
        }
    }
}

TEST(BaseMoveController, TurnsTowardTheDirectionOfTravelOnlyOutsideTheBrakingDistance) {
    struct Case {
        const char* name;
        std::string settings;
        Vector3 offset;
        float expectedYawDegrees;  ///< after one step from facing +z
    };
    // The factor is the step length times the rotation speed: 0.2 for "runner", 1 for "quick turner".
    const auto yawAfterOneStep = [](float targetYaw, float factor) {
        const engine::Quaternion to = glm::angleAxis(glm::radians(targetYaw), Vector3(0, 1, 0));
        // Normalised linear blend from the identity quaternion, component by component. For 90
        // degrees and factor 0.2, w is 1 - 0.293 * 0.2 = 0.941 and y is 0.707 * 0.2 = 0.141, which
        // gives about 17.1 degrees after normalising. A turn by a fifth of the angle would give
        // 18, and the 0.05 degree tolerance below tells the two apart.
        const engine::Quaternion blended = glm::normalize(
            engine::Quaternion(1.0f + (to.w - 1.0f) * factor, to.x * factor, to.y * factor, to.z * factor));
        return glm::degrees(glm::angle(blended));
    };
    const std::vector<Case> cases = {
        {"quick turner faces +x at once", "quick turner", {3, 0, 0}, 90.0f},
        {"quick turner faces -x at once", "quick turner", {-3, 0, 0}, 90.0f},
        {"quick turner faces -z at once", "quick turner", {0, 0, -3}, 180.0f},
        {"runner turns a fifth of the quaternion way", "runner", {3, 0, 0}, yawAfterOneStep(90.0f, 0.2f)},
        {"no turn inside the braking distance", "quick turner", {0.03f, 0, 0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementRig rig;
        rig.Ground(Vector3(0.0f), Vector3(20.0f, 1.0f, 20.0f));
        auto& runner = rig.Runner<CountingMoveController>(Vector3(0.0f), c.settings);
        rig.RunSeconds(0.2);
        runner.MoveTo(runner.GetTransform().Position() + c.offset);
        rig.Engine().RunFrame();
        const engine::Quaternion rotation = runner.GetTransform().Rotation();
        // glm::angle has no sign, so +x and -x both read 90 degrees; the forward vector below
        // tells them apart. In the braking case the expected 0 is a strong check: at factor 1 a
        // single permitted turn would already show the full 90.
        EXPECT_NEAR(glm::degrees(glm::angle(rotation)), c.expectedYawDegrees, 0.05f);
        if (c.expectedYawDegrees == 90.0f) {
            const Vector3 forward = runner.GetTransform().Forward();
            EXPECT_NEAR(glm::dot(forward, glm::normalize(c.offset)), 1.0f, 1e-4f) << "faces the target";
        }
    }
}

TEST(BaseMoveController, StopMoveHoldsTheRunnerWhereItIsAndMoveToStartsItAgain) {
    MovementRig rig;
    rig.Ground(Vector3(0.0f), Vector3(20.0f, 1.0f, 20.0f));
    auto& runner = rig.Runner<CountingMoveController>(Vector3(0.0f));
    rig.RunSeconds(0.2);
    runner.MoveTo(Vector3(5.0f, 1.0f, 0.0f));
    rig.RunSeconds(0.2);
    ASSERT_TRUE(runner.Animator()->GetBool("Run"));
    // Stops in three ways at once: the component is disabled, Run is cleared and the target is
    // pulled onto the runner. Without the last, turning the input on again would resume the run to
    // x = 5.
    runner.StopMove();
    EXPECT_FALSE(runner.Enabled());
    EXPECT_FALSE(runner.Animator()->GetBool("Run"));
    const Vector3 stoppedAt = runner.GetTransform().Position();
    EXPECT_NEAR(Across(runner.TargetPosition(), stoppedAt), 0.0f, 1e-5f);
    rig.RunSeconds(0.5);
    EXPECT_NEAR(Across(runner.GetTransform().Position(), stoppedAt), 0.0f, 0.02f) << "no more steps";

    runner.TurnOnInput();
    EXPECT_TRUE(runner.Enabled());
    runner.MoveTo(Vector3(1.0f, 1.0f, 0.0f));
    rig.RunSeconds(2.0);
    EXPECT_NEAR(runner.GetTransform().Position().x, 1.0f, 2e-3f);
}

// Inject takes the runner's position as both start and target, so it has no reason to move until
// MoveTo. Settings are looked up by the id in the extra data; when that fails it throws and leaves
// the component disabled.
TEST(BaseMoveController, InjectionSetsStartTargetAndBlinkingVariantAndRejectsMissingSettings) {
    MovementRig rig;
    rig.Ground(Vector3(0.0f), Vector3(20.0f, 1.0f, 20.0f));
    auto& runner = rig.Runner<CountingMoveController>(Vector3(2.0f, 0.0f, 3.0f));
    EXPECT_EQ(runner.StartPosition(), Vector3(2.0f, 1.0f, 3.0f));
    EXPECT_EQ(runner.TargetPosition(), runner.StartPosition());
    EXPECT_EQ(runner.ConfigId(), "runner");
    EXPECT_EQ(runner.Animator()->GetInteger("BlinkingType"), 1) << "Transparent";

    struct Case {
        const char* name;
        const composition::IExtraData* data;
        bool wrongKind;  ///< an invalid cast rather than missing settings
    };
    // An id without settings and a missing data object both end in InvalidOperationException. Data
    // of the plain base type carries no id at all, so the cast to the expected type throws
    // std::bad_cast instead.
    const composition::IdExtraData unknown("nobody");
    const composition::IExtraData plain;
    for (const Case& c :
         std::vector<Case>{{"no extra data", nullptr, false}, {"unknown id", &unknown, false}, {"no id", &plain, true}}) {
        SCOPED_TRACE(c.name);
        engine::GameObject& object = rig.Engine().GetWorld().CreateObject("broken");
        object.GetTransform().SetPosition(Vector3(-3.0f, 1.0f, 0.0f));
        object.AddComponent<engine::physics::CapsuleCollider>();
        object.AddComponent<engine::physics::RigidBody>();
        object.AddComponent<engine::anim::Animator>("anim/Runner");
        auto& broken = object.AddComponent<CountingMoveController>();
        if (c.wrongKind) {
            EXPECT_THROW(broken.Inject(rig.Scene(), c.data), std::bad_cast);
        } else {
            EXPECT_THROW(broken.Inject(rig.Scene(), c.data), util::InvalidOperationException);
        }
        EXPECT_FALSE(broken.Enabled()) << "a runner without settings does not step";
        EXPECT_EQ(broken.StickmanConfig(), nullptr);
    }
    rig.RunSeconds(0.5);  // the broken runners' steps would read missing settings
}

/// A runner on a small ledge, sent over its edge: it drops into nothing.
struct Drop {
    MovementRig rig;
    CountingMoveController* runner = nullptr;

    // The ledge is 2 m wide around the origin, so its edge lies at x = 1. The hook captures
    // `this`, so a Drop has to stay at the address where it was built; the tests pass it on by
    // reference.
    Drop() {
        rig.Ground(Vector3(0.0f), Vector3(2.0f, 1.0f, 2.0f));
        runner = &rig.Runner<CountingMoveController>(Vector3(0.0f));
        rig.RunSeconds(0.2);
        // Heads a metre ahead at its own height every frame until it falls, as the player does.
        _heading = rig.Engine().InputHook().Add([this] {
            // The target is set anew a metre ahead, so the braking distance is not reached and the
            // runner goes over the edge at speed. Once Falls is above 0 the hook does nothing,
            // which leaves a respawned runner to the test.
            if (runner->Falls == 0) runner->MoveTo(runner->GetTransform().Position() + Vector3(1.0f, 0.0f, 0.0f));
        });
    }

    /// Destroys the runner (at the end of the frame) and stops steering it.
    void DestroyRunner() {
        // The hook reads `runner` every frame, so it has to go before the object does.
        rig.Engine().InputHook().Remove(_heading);
        rig.Engine().GetWorld().Destroy(runner->Owner());
    }

    /// Runs until the fall starts; the game time then.
    double UntilFall() {
        // EXPECT rather than ASSERT, because ASSERT returns without a value and does not compile
        // in a function that returns one.
        EXPECT_TRUE(rig.Engine().RunUntil([&] { return runner->Falls > 0; }, 500));
        return rig.Engine().TimeSinceStart();
    }

private:
    engine::FrameHook::Id _heading{};
};

// Follows one drop in order: the fall sets Falling and disables the runner, a 1 s delay runs while
// the body keeps dropping, then the respawn resets it and opens the 2 s blinking period. The short
// runs stop just before and just after these limits.
TEST(BaseMoveController, ADropStartsOneFallThenRespawnsAtTheStartStandingStillAndBlinking) {
    Drop drop;
    const double fellAt = drop.UntilFall();
    CountingMoveController& runner = *drop.runner;
    EXPECT_TRUE(runner.Animator()->IsTriggerSet("Falling"));
    EXPECT_FALSE(runner.Enabled());
    EXPECT_FALSE(runner.Animator()->GetBool("Run"));
    const float fellFrom = runner.GetTransform().Position().x;

    drop.rig.RunSeconds(0.98);
    EXPECT_EQ(runner.Falls, 1) << "one fall per drop, though the body keeps dropping";
    EXPECT_EQ(runner.Respawns, 0);
    EXPECT_LT(runner.GetTransform().Position().y, -1.0f) << "fell under gravity meanwhile";
    EXPECT_LT(runner.GetTransform().Position().x, fellFrom + 0.5f) << "no more steps toward the target";

    ASSERT_TRUE(drop.rig.Engine().RunUntil([&] { return runner.Respawns > 0; }, 10));
    EXPECT_NEAR(drop.rig.Engine().TimeSinceStart() - fellAt, 1.0, 0.021);
    EXPECT_EQ(runner.PositionAtRespawn, runner.StartPosition());
    EXPECT_EQ(runner.VelocityAtRespawn, Vector3(0.0f));
    EXPECT_TRUE(runner.Animator()->IsTriggerSet("Respawn"));
    EXPECT_TRUE(runner.Enabled()) << "input on again";
    EXPECT_TRUE(runner.Animator()->GetBool("Blinking"));

    runner.MoveTo(runner.StartPosition());  // stays on the ledge
    drop.rig.RunSeconds(1.95);
    EXPECT_TRUE(runner.Animator()->GetBool("Blinking"));
    drop.rig.RunSeconds(0.1);
    EXPECT_FALSE(runner.Animator()->GetBool("Blinking")) << "blinks for the configured 2 s";
    EXPECT_EQ(runner.Falls, 1);
    EXPECT_NEAR(Across(runner.GetTransform().Position(), runner.StartPosition()), 0.0f, 2e-3f);
    EXPECT_TRUE(drop.rig.Log().lines.empty());
}

// From the first respawn at 0 s the period would end at 2.0 s; the second, at 1.5 s, moves the end
// to 3.5 s. The readings fall at 2.5 s, 3.4 s and 3.6 s, so a leftover timer of the first period
// would show at 2.5 s.
TEST(BaseMoveController, ARespawnDuringBlinkingStartsAFullNewPeriod) {
    MovementRig rig;
    rig.Ground(Vector3(0.0f), Vector3(4.0f, 1.0f, 4.0f));
    auto& runner = rig.Runner<CountingMoveController>(Vector3(0.0f));
    runner.Respawn();
    rig.RunSeconds(1.5);
    runner.Respawn();  // 0.5 s before the first period would end
    rig.RunSeconds(1.0);
    EXPECT_TRUE(runner.Animator()->GetBool("Blinking")) << "the first period's end does not cut the second";
    rig.RunSeconds(0.9);
    EXPECT_TRUE(runner.Animator()->GetBool("Blinking"));
    rig.RunSeconds(0.2);
    EXPECT_FALSE(runner.Animator()->GetBool("Blinking"));
}

TEST(BaseMoveController, LeavingTheSceneEndsFallsAndBlinkingWithoutARespawn) {
    {
        Drop drop;
        drop.UntilFall();
        // Cancels while the 1 s respawn delay is pending; the 2 s run then goes well past the
        // moment at which the respawn would have come.
        drop.rig.Tokens().SceneTokenCancel();
        drop.rig.RunSeconds(2.0);
        EXPECT_EQ(drop.runner->Respawns, 0) << "a cancelled fall does not respawn";
        EXPECT_TRUE(drop.rig.Log().lines.empty()) << "the cancellation stays silent";
    }
    {
        MovementRig rig;
        auto& runner = rig.Runner<CountingMoveController>(Vector3(0.0f));
        rig.Ground(Vector3(0.0f), Vector3(4.0f, 1.0f, 4.0f));
        runner.Respawn();
        rig.Tokens().SceneTokenCancel();
        rig.RunSeconds(3.0);
        EXPECT_TRUE(runner.Animator()->GetBool("Blinking")) << "a cancelled period leaves the flag";
        EXPECT_TRUE(rig.Log().lines.empty());
    }
}

TEST(BaseMoveController, ARunnerDestroyedWhileFallingOrBlinkingOrEasingLeavesNothingBehind) {
    struct Case {
        const char* name;
        std::function<void(Drop&)> before;  ///< what is under way when the runner goes
    };
    const std::vector<Case> cases = {
        {"mid-fall", [](Drop& drop) { drop.UntilFall(); }},
        {"blinking", [](Drop& drop) { drop.runner->Respawn(); }},
        {"two speed changes",
         [](Drop& drop) {
             drop.runner->ChangeSpeedMultiplier(0.5f, 1.0f);
             drop.rig.RunSeconds(0.1);
             drop.runner->ChangeSpeedMultiplier(2.0f, 1.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drop drop;
        c.before(drop);
        drop.DestroyRunner();
        drop.rig.RunSeconds(4.0);  // past the respawn delay, the blinking and the tweens
        // By now `runner` points to a destroyed object, so the log is the one place left to look
        // for trouble from the delayed work.
        EXPECT_TRUE(drop.rig.Log().lines.empty());
    }
}

// Each change runs to its own end and both write the same multiplier, so the last write stays. In
// the second case the later change reaches 3.0 at 0.5 s, but the first goes on until 2.0 s and
// leaves 0.5.
TEST(BaseMoveController, OverlappingSpeedChangesBothRunAndTheOneEndingLastWins) {
    struct Case {
        const char* name;
        float firstTo, firstSeconds, secondTo, secondSeconds;
        float expected;
    };
    const std::vector<Case> cases = {
        {"the later change ends last", 0.5f, 1.0f, 1.0f, 1.0f, 1.0f},
        {"the earlier change ends last", 0.5f, 2.0f, 3.0f, 0.25f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovementRig rig;
        rig.Ground(Vector3(0.0f), Vector3(4.0f, 1.0f, 4.0f));
        auto& runner = rig.Runner<CountingMoveController>(Vector3(0.0f));
        runner.ChangeSpeedMultiplier(c.firstTo, c.firstSeconds);
        rig.RunSeconds(0.25);
        const float quarter = runner.SpeedMultiplier();
        EXPECT_LT(quarter, 1.0f);
        EXPECT_GT(quarter, c.firstTo) << "eased, not jumped";
        runner.ChangeSpeedMultiplier(c.secondTo, c.secondSeconds);
        rig.RunSeconds(3.0);
        EXPECT_FLOAT_EQ(runner.SpeedMultiplier(), c.expected);
    }
}

// Uses the game's own Stickman animator, so state names and transitions are checked as well as
// flags. The settings id decides which pair of blinking states appears.
TEST(BaseMoveController, TheRunnerFigureRunsFallsAndBlinksInTheConfiguredWay) {
    struct Case {
        const char* id;
        const char* blinkingIdle;  ///< the state the figure blinks in after a respawn
        const char* blinkingRun;
    };
    for (const Case& c :
         std::vector<Case>{{"usual blinker", "IdleBlinking", "RunBlinking"}, {"runner", "IdleFading", "RunFading"}}) {
        SCOPED_TRACE(c.id);
        MovementRig rig;
        for (const char* clip : {"", "_Idle", "_Run", "_IdleBlinking", "_RunBlinking", "_IdleFading", "_RunFading",
                                 "_Fall", "_Respawn", "_Win", "_Lose", "_Death"}) {
            rig.CopyGameAsset(std::string("texts/anim/Stickman") + clip + ".json");
        }
        rig.Ground(Vector3(0.0f), Vector3(20.0f, 1.0f, 20.0f));
        auto& runner = rig.Runner<CountingMoveController>(Vector3(0.0f), c.id, "anim/Stickman");
        rig.RunSeconds(0.1);
        EXPECT_EQ(runner.Animator()->CurrentStateName(), "Idle");
        runner.MoveTo(Vector3(5.0f, 1.0f, 0.0f));
        rig.RunSeconds(0.1);
        EXPECT_EQ(runner.Animator()->CurrentStateName(), "Run");

        // Fall is called directly while the runner stands on solid ground, so the animation and
        // the timing are tested without an actual drop.
        tasks::KiwoTasksUtilities::RethrowError(runner.Fall(rig.Tokens().SceneToken()), true);
        rig.RunSeconds(0.1);
        EXPECT_EQ(runner.Animator()->CurrentStateName(), "Fall");
        rig.RunSeconds(1.0);
        ASSERT_EQ(runner.Respawns, 1);
        const double respawnedAt = rig.Engine().TimeSinceStart();
        ASSERT_TRUE(rig.Engine().RunUntil([&] { return !runner.Animator()->IsInState("Respawn"); }, 100));
        EXPECT_EQ(runner.Animator()->CurrentStateName(), c.blinkingIdle) << "respawned, standing";
        runner.MoveTo(Vector3(-5.0f, 1.0f, 0.0f));
        rig.RunSeconds(0.1);
        EXPECT_EQ(runner.Animator()->CurrentStateName(), c.blinkingRun);
        runner.StopMove();
        // Time already spent in the Respawn state and on the run check is subtracted: if that took
        // 0.6 s, 1.45 s remain. The clock was read shortly after the respawn itself, so 2.05 s
        // from there is beyond the 2 s period.
        rig.RunSeconds(2.05 - (rig.Engine().TimeSinceStart() - respawnedAt));
        EXPECT_EQ(runner.Animator()->CurrentStateName(), "Idle") << "the blinking period ended";
        EXPECT_TRUE(rig.Log().lines.empty());
    }
}

}  // namespace
}  // namespace gameplay::testing
