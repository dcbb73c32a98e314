/*
 * Checks that a runner standing on a kinematic platform is carried along when an animation curve,
 * rather than physics, moves that platform. The runner parents itself in its first contact
 * callback, and the animator is added only after that, so the slide starts with the runner already
 * aboard.
 */
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"
#include "engine/anim/Animator.h"
#include "engine/core/EngineTestSupport.h"

namespace engine::physics::testing {
namespace {

/// Parents its runner under whatever it lands on.
class LandingRider : public Component, public ContactListener {
public:
    void OnCollisionEnter(const Collision& collision) override {
        if (!GetTransform().Parent()) GetTransform().SetParent(&collision.OtherTransform(), true);
    }
};

TEST(AnimatedPlatforms, ARunnerRidesAPlatformThatItsAnimatorMoves) {
    engine::testing::TempAssets assets;
    assets.Write("texts/anim/Platform.json", R"({"states": [{"name": "Slide", "clip": "anim/Slide"}]})");
    // Both keys hold y at -0.25: the platform is 0.5 m thick with its top at y = 0, so its height
    // does not jump.
    assets.Write("texts/anim/Slide.json", R"({"duration": 2, "loop": false, "curves": [
        {"property": "LocalPosition", "keys": [{"time": 0, "value": [0, -0.25, 0]}, {"time": 2, "value": [4, -0.25, 0]}]}]})");
    Engine engine;
    GameObject& platform = MakeGround(engine, "platform", Vector3(0.0f), Vector3(3.0f, 0.5f, 3.0f));
    platform.AddComponent<RigidBody>().SetIsKinematic(true);
    GameObject& runner = MakeRunner(engine, "runner", Vector3(0.5f, 1.1f, 0.0f));
    runner.AddComponent<LandingRider>();
    RunSeconds(engine, 1.0);
    ASSERT_EQ(runner.GetTransform().Parent(), &platform.GetTransform()) << "landed and parented";
    const float startX = runner.GetTransform().Position().x;

    platform.AddComponent<anim::Animator>("anim/Platform");  // slides 4 m along x in 2 s
    // Outlasts the 2 s clip, which does not loop and leaves the platform at x = 4.
    RunSeconds(engine, 2.5);
    EXPECT_NEAR(platform.GetTransform().Position().x, 4.0f, 1e-3f);
    EXPECT_NEAR(runner.GetTransform().Position().x, startX + 4.0f, 0.05f) << "carried along by the animated platform";
    EXPECT_NEAR(runner.GetTransform().Position().y, 1.0f, 0.05f) << "still standing on it";
}

}  // namespace
}  // namespace engine::physics::testing
