/*
 * Checks that a runner parented under a platform is carried by it, keeps its own size and
 * velocity, and can step off again. Rider does the parenting on the first contact, PlatformMover
 * moves the platform each fixed step, and Walker stays idle until the test sets it going. The
 * tests undo the parenting themselves, because this Rider does nothing on exit.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "PhysicsTestSupport.h"

namespace engine::physics::testing {
namespace {

/// Moves its object by `Velocity` each fixed step, as a moving platform's script does.
class PlatformMover : public Component {
public:
    Vector3 Velocity{0.0f};
    void FixedUpdate() override {
        GetTransform().SetPosition(GetTransform().Position() + Velocity * Engine::Current()->FixedDeltaTime());
    }
};

/// Parents its runner under the platform it lands on.
class Rider : public Component, public ContactListener {
public:
    // The name check keeps the runner from being parented under anything else it may touch. Each
    // new enter with the platform would parent it again.
    void OnCollisionEnter(const Collision& collision) override {
        if (collision.OtherObject().Name() == "platform") GetTransform().SetParent(&collision.OtherTransform(), true);
    }
};

/// Walks its runner along `Step` each fixed step once `Walking` is set.
class Walker : public Component {
public:
    Vector3 Step{0.0f};
    bool Walking = false;
    void FixedUpdate() override {
        // Starts from the current world position, so `Step` is a world-space distance for one
        // fixed step and not a speed. The owner must have a RigidBody.
        if (Walking) Owner().GetComponent<RigidBody>()->MovePosition(GetTransform().Position() + Step);
    }
};

TEST(MovingPlatforms, ARunnerParentedUnderAPlatformRidesAlongAndStepsOffWhereItStands) {
    struct Case {
        const char* name;
        bool rigidBody;  ///< a kinematic rigid body, or a collider moved by its transform only
        Vector3 velocity;
    };
    for (const Case& c : {Case{"kinematic body sliding", true, {1.5f, 0.0f, 0.0f}},
                          Case{"moving collider sliding", false, {0.0f, 0.0f, -1.5f}},
                          Case{"kinematic lift", true, {0.0f, 0.8f, 0.0f}}}) {
        SCOPED_TRACE(c.name);
        Engine engine;
        GameObject& platform = MakeGround(engine, "platform", Vector3(0.0f), Vector3(3.0f, 0.5f, 3.0f));
        if (c.rigidBody) platform.AddComponent<RigidBody>().SetIsKinematic(true);
        platform.AddComponent<PlatformMover>().Velocity = c.velocity;
        // The capsule is 2 m tall, so its foot starts 0.1 m above the platform and the runner has
        // to land before it is parented.
        GameObject& runner = MakeRunner(engine, "runner", Vector3(0.0f, 1.1f, 0.0f));
        runner.AddComponent<Rider>();
        Walker& walker = runner.AddComponent<Walker>();
        RigidBody& body = *runner.GetComponent<RigidBody>();

        RunSeconds(engine, 1.0);
        ASSERT_EQ(runner.GetTransform().Parent(), &platform.GetTransform()) << "landed and parented";
        const Vector3 offset = runner.GetTransform().Position() - platform.GetTransform().Position();
        RunSeconds(engine, 1.0);
        const Vector3 offsetLater = runner.GetTransform().Position() - platform.GetTransform().Position();
        EXPECT_LT(glm::length(offsetLater - offset), 0.01f) << "riding along";
        EXPECT_NEAR(offsetLater.y, 0.25f + 1.0f, 0.02f) << "standing on the top face";
        // The motion comes from the parent's transform, so the body stays near zero even while the
        // platform carries it at 1.5 m/s.
        EXPECT_LT(glm::length(body.Velocity()), 0.05f) << "its own velocity stays its own";

        // Stepping off: back to the root where it stands, then walking off the side along +X.
        const Vector3 standing = runner.GetTransform().Position();
        runner.GetTransform().SetParent(nullptr, true);
        EXPECT_EQ(runner.GetTransform().Parent(), nullptr);
        const auto& roots = engine.GetWorld().ActiveScene().RootObjects();
        EXPECT_NE(std::find(roots.begin(), roots.end(), &runner), roots.end());
        EXPECT_EQ(runner.GetTransform().Position(), standing);
        // The platform's own motion is added because the runner is no longer its child. In the
        // first case that makes 0.06 + 0.03 = 0.09 m a step along X, and 3 m/s for 1.5 s takes it
        // well past the edge 1.5 m from the centre.
        walker.Step = Vector3(0.06f, 0.0f, 0.0f) + c.velocity * 0.02f;  // 3 m/s along +X on the platform
        // On the lift the step stays level, so the runner does not raise itself by walking.
        if (c.velocity.y != 0.0f) walker.Step.y = 0.0f;
        walker.Walking = true;
        RunSeconds(engine, 1.5);
        const Vector3 after = runner.GetTransform().Position();
        EXPECT_LT(after.y, platform.GetTransform().Position().y - 0.5f) << "fell off the platform";
        // Rider would have set a parent on a new enter, so null also shows that none came after
        // stepping off.
        EXPECT_EQ(runner.GetTransform().Parent(), nullptr);
    }
}

TEST(MovingPlatforms, ARunnerParentedUnderAScaledPlatformKeepsItsSizeThroughARebuild) {
    Engine engine;
    // A unit box scaled to 4 × 0.5 × 4, its top face at y = 0.
    GameObject& platform = engine.GetWorld().CreateObject("platform");
    platform.GetTransform().SetPosition(Vector3(0.0f, -0.25f, 0.0f));
    platform.GetTransform().SetLocalScale(Vector3(4.0f, 0.5f, 4.0f));
    platform.AddComponent<BoxCollider>().SetSize(Vector3(1.0f));
    platform.AddComponent<RigidBody>().SetIsKinematic(true);
    GameObject& runner = MakeRunner(engine, "runner", Vector3(0.0f, 1.1f, 0.0f));
    runner.AddComponent<Rider>();
    RigidBody& body = *runner.GetComponent<RigidBody>();
    RunSeconds(engine, 1.0);
    ASSERT_EQ(runner.GetTransform().Parent(), &platform.GetTransform()) << "landed and parented";
    // Under a parent scaled by (4, 0.5, 4) a world scale of one needs a local scale of (0.25, 2,
    // 0.25).
    EXPECT_TRUE(glm::all(glm::epsilonEqual(runner.GetTransform().LossyScale(), Vector3(1.0f), 1e-5f)));

    body.SetMass(2.0f);  // rebuilds the body while it is parented
    RunSeconds(engine, 1.0);
    // A rebuild that took the local scale of 2 along y would make a 4 m capsule, standing with its
    // centre at 2 instead of 1.
    EXPECT_NEAR(runner.GetTransform().Position().y, 1.0f, 0.02f) << "the capsule still 2 m tall, standing on top";

    runner.GetTransform().SetParent(nullptr, true);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(runner.GetTransform().LocalScale(), Vector3(1.0f), 1e-5f)));
    RunSeconds(engine, 0.5);
    EXPECT_NEAR(runner.GetTransform().Position().y, 1.0f, 0.02f);
}

}  // namespace
}  // namespace engine::physics::testing
