/*
 * Checks that physics follows the engine's own clock: a pause holds a falling ball, and a smaller
 * time scale stretches its fall over more frames. Both tests compare with a plain drop from
 * DropBall, which must reach the same height and speed after the same number of fixed steps.
 */
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace engine::physics::testing {
namespace {

using namespace std::chrono_literals;

struct Fall {
    float height;
    // The signed velocity along y, so it is negative for a falling ball.
    float speed;
    std::int64_t steps;
};

/// A ball dropped from 5 m in an engine of 20 ms frames at `scale`, after `frames` frames.
Fall DropBall(float scale, int frames) {
    Engine engine({.FrameTime = 20ms});
    engine.SetTimeScale(scale);
    GameObject& ball = engine.GetWorld().CreateObject("ball");
    ball.GetTransform().SetPosition(Vector3(0.0f, 5.0f, 0.0f));
    ball.AddComponent<SphereCollider>();
    RigidBody& body = ball.AddComponent<RigidBody>();
    engine.RunFrames(frames);
    return {ball.GetTransform().Position().y, body.Velocity().y, PhysicsWorld::Of(engine).StepCount()};
}

TEST(PhysicsGameTime, APausedEngineHoldsBodiesWhereTheyAreAndResumingGoesOn) {
    Engine engine({.FrameTime = 20ms});
    GameObject& ball = engine.GetWorld().CreateObject("ball");
    ball.GetTransform().SetPosition(Vector3(0.0f, 5.0f, 0.0f));
    ball.AddComponent<SphereCollider>();
    RigidBody& body = ball.AddComponent<RigidBody>();
    engine.RunFrames(10);
    const float height = ball.GetTransform().Position().y;
    const float speed = body.Velocity().y;
    // Makes sure the ball is really moving, or holding it still would prove nothing.
    ASSERT_LT(speed, -1.0f);

    engine.SetApplicationPaused(true);
    engine.RunFrames(30);
    // Exact equality is right here, since no step runs during the pause.
    EXPECT_EQ(ball.GetTransform().Position().y, height);
    EXPECT_EQ(body.Velocity().y, speed) << "the fall is held, not lost";
    EXPECT_EQ(PhysicsWorld::Of(engine).StepCount(), 10);

    engine.SetApplicationPaused(false);
    engine.RunFrames(10);
    const Fall straight = DropBall(1.0f, 20);  // the same fall without the pause
    EXPECT_FLOAT_EQ(ball.GetTransform().Position().y, straight.height);
    EXPECT_FLOAT_EQ(body.Velocity().y, straight.speed);
}

TEST(PhysicsGameTime, AtHalfTheTimeScaleABodyFallsInTwiceTheFramesWhatItFallsAtFullSpeed) {
    // Forty frames of 20 ms at half scale make 0.4 s of game time, or 20 steps, the same as twenty
    // frames at full scale.
    const Fall half = DropBall(0.5f, 40);
    const Fall full = DropBall(1.0f, 20);
    EXPECT_EQ(half.steps, 20);
    EXPECT_EQ(full.steps, 20);
    EXPECT_FLOAT_EQ(half.height, full.height);
    EXPECT_FLOAT_EQ(half.speed, full.speed);
    EXPECT_LT(half.height, 4.5f) << "it did fall";
}

}  // namespace
}  // namespace engine::physics::testing
