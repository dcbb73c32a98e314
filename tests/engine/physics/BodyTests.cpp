/*
 * Runs small engines for set times and checks what their rigid bodies do: fall, rest, collide,
 * pass through each other, follow a move or a jump. Each test builds its own engine and with it a
 * new physics world, but the contact log is static and has to be cleared by hand. A fixed step is
 * 0.02 s; tests that count single steps set the frame time to it, so that one RunFrame is one
 * step. Ground made at y = 0 has its top face there, and a runner stands on it with its centre at
 * y = 1.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <glm/gtc/epsilon.hpp>

#include "PhysicsTestSupport.h"
#include "util/Errors.h"

namespace engine::physics::testing {
namespace {

TEST(PhysicsWorld, StepsOncePerFixedStepAndGoesWithItsEngine) {
    {
        Engine engine;
        PhysicsWorld& physics = PhysicsWorld::Of(engine);
        EXPECT_EQ(&PhysicsWorld::Of(engine), &physics) << "one world per engine";
        EXPECT_EQ(&PhysicsWorld::For(engine.GetWorld()), &physics);
        EXPECT_EQ(physics.Gravity(), Vector3(0.0f, -9.81f, 0.0f));
        RunSeconds(engine, 1.0);
        EXPECT_EQ(physics.StepCount(), 50);
    }
    Engine engine;
    GameObject& ball = engine.GetWorld().CreateObject("ball");
    ball.AddComponent<SphereCollider>();
    EXPECT_EQ(PhysicsWorld::Of(engine).StepCount(), 0) << "a new engine has a new world, made on first use";
    EXPECT_EQ(PhysicsWorld::Of(engine).BodyCount(), 1u);

    World lonely;
    EXPECT_THROW(PhysicsWorld::For(lonely), util::InvalidOperationException) << "no engine runs that world";
}

TEST(RigidBodies, ADynamicBodyFallsUnderGravityAndComesToRestOnTheTrack) {
    Engine engine;
    MakeGround(engine, "track", Vector3(0.0f), Vector3(10.0f, 1.0f, 10.0f));
    GameObject& ball = engine.GetWorld().CreateObject("ball");
    ball.GetTransform().SetPosition(Vector3(0.0f, 5.0f, 0.0f));
    ball.AddComponent<SphereCollider>().SetRadius(0.5f);
    RigidBody& body = ball.AddComponent<RigidBody>();

    RunSeconds(engine, 0.4);  // 20 steps of free fall
    EXPECT_NEAR(body.Velocity().y, -9.81f * 0.4f, 0.05f);
    // The formula gives a drop of 0.785 m. Adding up 20 steps with the velocity updated first
    // gives 0.0004 * 9.81 * 210 = 0.824 m, so the tolerance has to allow for the stepping.
    EXPECT_NEAR(ball.GetTransform().Position().y, 5.0f - 0.5f * 9.81f * 0.4f * 0.4f, 0.1f);
    EXPECT_FLOAT_EQ(ball.GetTransform().Position().x, 0.0f);

    RunSeconds(engine, 3.0);
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.02f) << "resting on the top face";
    EXPECT_NEAR(glm::length(body.Velocity()), 0.0f, 0.05f);
}

TEST(RigidBodies, BodiesOfOnePassThroughGroupPassThroughEachOtherAndStillStandOnTheTrack) {
    struct Case {
        int first, second;  ///< the two runners' groups
        bool pass;
    };
    // Group 0 means no group: two bodies in it still collide. Only an equal, non-zero pair passes
    // through, which is why {1, 1} and {7, 7} pass and {1, 2} does not.
    for (const Case& c : std::vector<Case>{{0, 0, false}, {1, 2, false}, {0, 1, false}, {1, 1, true}, {7, 7, true}}) {
        SCOPED_TRACE(std::to_string(c.first) + " and " + std::to_string(c.second));
        Engine engine;
        MakeGround(engine, "track", Vector3(0.0f), Vector3(20.0f, 1.0f, 4.0f));
        GameObject& left = MakeRunner(engine, "left", Vector3(-2.0f, 1.0f, 0.0f));
        GameObject& right = MakeRunner(engine, "right", Vector3(2.0f, 1.0f, 0.0f));
        left.GetComponent<RigidBody>()->SetPassThroughGroup(c.first);
        right.GetComponent<RigidBody>()->SetPassThroughGroup(c.second);
        // Cleared for each case, since lines left by the case before would raise the count of 1
        // expected below.
        ContactLog::Log().clear();
        left.AddComponent<ContactLog>();
        RunSeconds(engine, 0.2);
        // Both head for the other's start at 2 m/s.
        for (int step = 0; step < 100; ++step) {
            // Each target is built from the current position, so a runner that is held back does
            // not save up distance. The default frame is 1/60 s, so 100 frames hold about 83
            // steps: unhindered, left gets from -2 to about 1.3.
            left.GetComponent<RigidBody>()->MovePosition(left.GetTransform().Position() + Vector3(0.04f, 0.0f, 0.0f));
            right.GetComponent<RigidBody>()->MovePosition(right.GetTransform().Position() - Vector3(0.04f, 0.0f, 0.0f));
            engine.RunFrame();
        }
        const float leftX = left.GetTransform().Position().x;
        const float rightX = right.GetTransform().Position().x;
        if (c.pass) {
            EXPECT_GT(leftX, 1.0f) << "went on through the other";
            EXPECT_LT(rightX, -1.0f);
            // Lines about the track are allowed, as left still stands on it; only a contact that
            // names right would mean that the two touched.
            for (const std::string& line : ContactLog::Log()) EXPECT_EQ(line.find("(right)"), std::string::npos) << line;
        } else {
            EXPECT_LT(leftX, rightX) << "they pushed each other";
            EXPECT_EQ(ContactLog::Count("left.CollisionEnter(right)"), 1);
        }
        EXPECT_NEAR(left.GetTransform().Position().y, 1.0f, 0.05f) << "still on the track";
        EXPECT_NEAR(right.GetTransform().Position().y, 1.0f, 0.05f);
    }
}

TEST(RigidBodies, GravityCanBeTurnedOffPerBodyAndForTheWorld) {
    Engine engine;
    GameObject& floating = engine.GetWorld().CreateObject("floating");
    floating.AddComponent<SphereCollider>();
    RigidBody& drifter = floating.AddComponent<RigidBody>();
    drifter.SetUseGravity(false);
    drifter.SetVelocity(Vector3(1.0f, 0.0f, 0.0f));
    GameObject& sideways = engine.GetWorld().CreateObject("sideways");
    sideways.GetTransform().SetPosition(Vector3(0.0f, 0.0f, 10.0f));
    sideways.AddComponent<SphereCollider>();
    RigidBody& pulled = sideways.AddComponent<RigidBody>();
    // Set after both bodies were added, so the new value has to reach existing ones. It replaces
    // the downward pull altogether and adds 2 m/s along x in the one second below.
    PhysicsWorld::Of(engine).SetGravity(Vector3(2.0f, 0.0f, 0.0f));

    RunSeconds(engine, 1.0);
    EXPECT_NEAR(floating.GetTransform().Position().x, 1.0f, 1e-3f);
    EXPECT_EQ(drifter.Velocity(), Vector3(1.0f, 0.0f, 0.0f)) << "nothing pulls it";
    EXPECT_NEAR(pulled.Velocity().x, 2.0f, 1e-3f) << "the world's gravity pulls the other";
    EXPECT_FLOAT_EQ(pulled.Velocity().y, 0.0f);
}

/// Moves its object by `Step` each fixed step.
class Slide : public Component {
public:
    Vector3 Step{0.0f};
    // Writes the transform rather than the body, so a kinematic body's velocity has to be worked
    // out from the distance covered in the step: 0.04 / 0.02 = 2 m/s.
    void FixedUpdate() override { GetTransform().SetPosition(GetTransform().Position() + Step); }
};

TEST(RigidBodies, AKinematicBodyFollowsItsTransformAndPushesDynamicOnesAside) {
    Engine engine;
    GameObject& pusher = engine.GetWorld().CreateObject("pusher");
    pusher.AddComponent<BoxCollider>().SetSize(Vector3(1.0f, 2.0f, 2.0f));
    RigidBody& kinematic = pusher.AddComponent<RigidBody>();
    kinematic.SetIsKinematic(true);
    pusher.AddComponent<Slide>().Step = Vector3(0.04f, 0.0f, 0.0f);  // 2 m/s
    GameObject& crate = engine.GetWorld().CreateObject("crate");
    crate.GetTransform().SetPosition(Vector3(2.0f, 0.0f, 0.0f));
    crate.AddComponent<BoxCollider>();
    RigidBody& dynamic = crate.AddComponent<RigidBody>();
    dynamic.SetUseGravity(false);

    RunSeconds(engine, 1.0);
    EXPECT_TRUE(kinematic.IsKinematic());
    EXPECT_NEAR(pusher.GetTransform().Position().x, 2.0f, 1e-3f) << "its transform alone moves it";
    EXPECT_FLOAT_EQ(pusher.GetTransform().Position().y, 0.0f) << "no gravity on a kinematic body";
    EXPECT_NEAR(kinematic.Velocity().x, 2.0f, 1e-3f);
    // The pusher's front face goes from x = 0.5 to 2.5, and a crate one metre wide in front of it
    // has its centre at 3.0 or beyond.
    EXPECT_GT(crate.GetTransform().Position().x, 2.9f) << "the crate was pushed ahead of the pusher";
    EXPECT_GT(dynamic.Velocity().x, 0.5f);
    EXPECT_THROW(kinematic.SetVelocity(Vector3(1.0f)), util::InvalidOperationException);
    EXPECT_THROW(dynamic.SetMass(0.0f), util::ArgumentException);

    dynamic.SetIsKinematic(true);  // now nothing pushes it any more
    // The crate was still moving when it became kinematic, and the pusher goes on into it for
    // another metre. The exact match below therefore needs both the old velocity dropped and no
    // push between two kinematic bodies.
    const Vector3 stopped = crate.GetTransform().Position();
    RunSeconds(engine, 0.5);
    EXPECT_EQ(crate.GetTransform().Position(), stopped);
}

TEST(RigidBodies, ChangedShapesAndComponentsRebuildTheBody) {
    Engine engine;
    GameObject& track = MakeGround(engine, "track", Vector3(0.0f), Vector3(4.0f, 1.0f, 4.0f));
    GameObject& ball = engine.GetWorld().CreateObject("ball");
    ball.GetTransform().SetPosition(Vector3(0.0f, 0.5f, 0.0f));
    SphereCollider& sphere = ball.AddComponent<SphereCollider>();
    RigidBody& body = ball.AddComponent<RigidBody>();
    RunSeconds(engine, 0.5);

    track.GetComponent<BoxCollider>()->SetSize(Vector3(4.0f, 3.0f, 4.0f));  // the top rises to y = 1
    // The ball's centre, still at y = 0.5, is now half a metre inside the taller box. The top is
    // the nearest face, the sides being 2 m away, so it comes out upwards and rests at 1 + 0.25 =
    // 1.25.
    sphere.SetRadius(0.25f);
    RunSeconds(engine, 1.0);
    EXPECT_NEAR(ball.GetTransform().Position().y, 1.25f, 0.02f) << "pushed up onto the taller track";
    EXPECT_THROW(sphere.SetRadius(-1.0f), util::ArgumentException);

    body.SetEnabled(false);  // the ball's collider becomes static
    ball.GetTransform().SetPosition(Vector3(0.0f, 5.0f, 0.0f));
    RunSeconds(engine, 0.5);
    EXPECT_EQ(ball.GetTransform().Position(), Vector3(0.0f, 5.0f, 0.0f));
    body.SetEnabled(true);
    RunSeconds(engine, 0.2);
    EXPECT_LT(ball.GetTransform().Position().y, 4.9f) << "falling again";
}

TEST(RigidBodies, MovePositionReachesItsTargetThroughPhysics) {
    struct Case {
        const char* name;
        bool gravity;
        bool kinematic;
        Vector3 start;
        Vector3 target;
    };
    for (const Case& c : {Case{"floating", false, false, {0, 1, 0}, {3, 2, -1}},
                          Case{"walking on the track", true, false, {0, 1.0f, 0}, {3, 1.0f, 2}},
                          Case{"kinematic", false, true, {0, 1, 0}, {-2, 3, 1}}}) {
        SCOPED_TRACE(c.name);
        Engine engine({.FrameTime = Engine::FixedStep});  // one fixed step a frame
        MakeGround(engine, "track", Vector3(0.0f), Vector3(20.0f, 1.0f, 20.0f));
        GameObject& runner = MakeRunner(engine, "runner", c.start);
        RigidBody& body = *runner.GetComponent<RigidBody>();
        body.SetUseGravity(c.gravity);
        body.SetIsKinematic(c.kinematic);
        RunSeconds(engine, 0.1);  // settle

        // One step's move is a velocity for that step, not a teleport.
        const Vector3 before = runner.GetTransform().Position();
        // A tenth of the way: for the floating case 0.33 m of 3.32 m, which over one 0.02 s step
        // is a velocity of about 16.6 m/s.
        const Vector3 firstTarget = before + (c.target - before) * 0.1f;
        body.MovePosition(firstTarget);
        EXPECT_EQ(runner.GetTransform().Position(), before) << "nothing moves before the step";
        engine.RunFrame();
        EXPECT_TRUE(glm::all(glm::epsilonEqual(runner.GetTransform().Position(), firstTarget, 0.01f)));
        if (!c.kinematic) {
            EXPECT_NEAR(glm::length(body.Velocity()), glm::length(firstTarget - before) / 0.02f, 0.15f);
        }

        struct Mover : Component {
            RigidBody* body = nullptr;
            Vector3 target{0.0f};
            // Asks again in each fixed step, because a move counts for one step only. Once the
            // target is reached, the repeated call holds the body there.
            void FixedUpdate() override { body->MovePosition(target); }
        };
        Mover& mover = runner.AddComponent<Mover>();
        mover.body = &body;
        mover.target = c.target;
        RunSeconds(engine, 0.5);
        EXPECT_TRUE(glm::all(glm::epsilonEqual(runner.GetTransform().Position(), c.target, 0.01f)))
            << runner.GetTransform().Position().x << ", " << runner.GetTransform().Position().y << ", "
            << runner.GetTransform().Position().z;
    }
}

TEST(RigidBodies, ABodyStopsWhereItsLastMoveTookItAndKeepsOnlyItsFall) {
    struct Case {
        const char* name;
        bool gravity;
        bool ground;        ///< walking on the track, or in the air
        bool pushedAfter;   ///< a velocity set after the last move
    };
    for (const Case& c : {Case{"walking on the track", true, true, false},
                          Case{"floating", false, false, false},
                          Case{"falling through the air", true, false, false},
                          Case{"floating, pushed after the last move", false, false, true}}) {
        SCOPED_TRACE(c.name);
        Engine engine({.FrameTime = Engine::FixedStep});  // one fixed step a frame
        if (c.ground) MakeGround(engine, "track", Vector3(0.0f), Vector3(40.0f, 1.0f, 40.0f));
        GameObject& runner = MakeRunner(engine, "runner", Vector3(0.0f, c.ground ? 1.0f : 20.0f, 0.0f));
        RigidBody& body = *runner.GetComponent<RigidBody>();
        body.SetUseGravity(c.gravity);
        RunSeconds(engine, 0.1);

        struct Walker : Component {
            RigidBody* body = nullptr;
            bool walking = true;
            void FixedUpdate() override {
                // The target repeats the current height. Moving this way must leave the fall to
                // gravity, which the falling case relies on.
                if (walking) body->MovePosition(GetTransform().Position() + Vector3(0.1f, 0.0f, 0.0f));  // 5 m/s
            }
        };
        Walker& walker = runner.AddComponent<Walker>();
        walker.body = &body;
        RunSeconds(engine, 0.5);
        EXPECT_NEAR(body.Velocity().x, 5.0f, 0.05f) << "a moved body reports the speed of its move";

        walker.walking = false;
        const Vector3 last = runner.GetTransform().Position();
        const float fallSpeed = body.Velocity().y;
        engine.RunFrame();  // the first step without a move
        EXPECT_NEAR(body.Velocity().x, 0.0f, 1e-3f);
        // Comes after the step that took away the move's velocity, so it is the body's own and has
        // to last: 2 m/s for one second is 2 m along z.
        if (c.pushedAfter) body.SetVelocity(Vector3(0.0f, 0.0f, 2.0f));
        RunSeconds(engine, 1.0);
        const Vector3 now = runner.GetTransform().Position();
        EXPECT_NEAR(now.x, last.x, 0.01f) << "no slide after the last move";
        if (c.pushedAfter) {
            EXPECT_NEAR(now.z, last.z + 2.0f, 0.05f) << "a velocity set after the moves is the body's own";
        } else {
            EXPECT_NEAR(now.z, last.z, 0.01f);
        }
        if (c.gravity && !c.ground) {
            // 51 steps have passed since fallSpeed was read, adding 51 * 0.02 * 9.81 = 10 m/s, so
            // the limit of 9 leaves room.
            EXPECT_LT(body.Velocity().y, fallSpeed - 9.0f) << "still falling, faster and faster";
        } else {
            EXPECT_NEAR(now.y, last.y, 0.01f);
        }
    }
}

TEST(RigidBodies, AFallenRunnerJumpsBackToItsStartStandingStill) {
    Engine engine({.FrameTime = Engine::FixedStep});  // one fixed step a frame
    MakeGround(engine, "track", Vector3(0.0f), Vector3(4.0f, 1.0f, 4.0f));
    const Vector3 start(0.0f, 1.0f, 0.0f);
    GameObject& runner = MakeRunner(engine, "runner", start);
    RigidBody& body = *runner.GetComponent<RigidBody>();
    RunSeconds(engine, 0.2);
    EXPECT_NEAR(body.Position().y, 1.0f, 0.01f);

    body.SetPosition(Vector3(10.0f, 1.0f, 0.0f));  // over the void
    EXPECT_EQ(body.Position(), Vector3(10.0f, 1.0f, 0.0f)) << "a jump is at once";
    RunSeconds(engine, 0.5);
    EXPECT_NEAR(body.Velocity().y, -9.81f * 0.5f, 0.05f);
    EXPECT_NEAR(body.Position().y, 1.0f - 0.5f * 9.81f * 0.25f, 0.1f);
    EXPECT_EQ(body.Position(), runner.GetTransform().Position());

    body.SetPosition(start);
    body.SetVelocity(Vector3(0.0f));
    engine.RunFrame();
    EXPECT_NEAR(glm::length(body.Position() - start), 0.0f, 0.01f) << "no fall carried over";
    // One step adds 9.81 * 0.02 = 0.196 m/s, so the limit of 0.25 would show anything left of the
    // 4.9 m/s gained in the fall.
    EXPECT_GT(body.Velocity().y, -0.25f) << "one step of gravity at most";
    RunSeconds(engine, 1.0);
    EXPECT_NEAR(glm::length(body.Position() - start), 0.0f, 0.01f);
    EXPECT_NEAR(glm::length(body.Velocity()), 0.0f, 0.01f);

    // A kinematic body that jumps has no velocity to give what it lands by.
    body.SetIsKinematic(true);
    body.MovePosition(start + Vector3(0.0f, 0.0f, 1.0f));
    // The move asked for z = 1 and the jump for z = 5 before a single step ran. The jump wins and,
    // unlike the transform move further down, gives no velocity for the distance covered.
    body.SetPosition(start + Vector3(0.0f, 0.0f, 5.0f));
    engine.RunFrame();
    EXPECT_EQ(body.Position(), start + Vector3(0.0f, 0.0f, 5.0f)) << "the jump drops the pending move";
    EXPECT_EQ(body.Velocity(), Vector3(0.0f));
    runner.GetTransform().SetPosition(start);  // a transform move is a motion
    engine.RunFrame();
    // Back from z = 5 to 0 within one step: -5 / 0.02 = -250 m/s.
    EXPECT_NEAR(body.Velocity().z, -5.0f / 0.02f, 0.5f);
}

TEST(RigidBodies, ARunnerCapsuleRestsOnABoxWithoutJitterOrCreep) {
    Engine engine;
    MakeGround(engine, "track", Vector3(0.0f), Vector3(4.0f, 1.0f, 4.0f));
    GameObject& runner = MakeRunner(engine, "runner", Vector3(0.3f, 1.0f, -0.2f));
    RunSeconds(engine, 0.5);
    const Vector3 settled = runner.GetTransform().Position();
    EXPECT_NEAR(settled.y, 1.0f, 0.01f) << "standing on the top face";

    float largest = 0.0f;
    for (int frame = 0; frame < 300; ++frame) {  // five seconds
        engine.RunFrame();
        // Keeps the worst distance over all the frames: jitter that swings back would go unseen if
        // only the last frame were compared.
        largest = std::max(largest, glm::length(runner.GetTransform().Position() - settled));
    }
    EXPECT_LT(largest, 1e-3f);
    EXPECT_EQ(runner.GetTransform().Rotation(), IdentityRotation());
}

TEST(RigidBodies, ARunnerWalkingOffAnEdgeStartsFallingAtOnce) {
    Engine engine;
    MakeGround(engine, "track", Vector3(0.0f), Vector3(4.0f, 1.0f, 4.0f));  // the edge at x = 2
    GameObject& runner = MakeRunner(engine, "runner", Vector3(0.0f, 1.0f, 0.0f));
    RigidBody& body = *runner.GetComponent<RigidBody>();
    RunSeconds(engine, 0.2);

    struct Walker : Component {
        RigidBody* body = nullptr;
        int stepsUnsupported = -1;  ///< fixed steps since the capsule's cap left the edge
        std::vector<float> verticalSpeeds;
        void FixedUpdate() override {
            const Vector3 position = GetTransform().Position();
            // The edge is at x = 2 and the capsule's radius is 0.5, so past 2.5 no part of it is
            // above the track. At 5 m/s that takes about 0.5 s of the 1.5 s run, leaving far more
            // than the ten samples asked for below.
            if (position.x > 2.0f + 0.5f && stepsUnsupported < 0) stepsUnsupported = 0;
            if (stepsUnsupported >= 0) {
                // Read before this step's move, so it is the speed that the previous step ended
                // with. The first sample may still be zero; the second has one whole unsupported
                // step behind it.
                verticalSpeeds.push_back(body->Velocity().y);
                ++stepsUnsupported;
            }
            body->MovePosition(position + Vector3(0.1f, 0.0f, 0.0f));  // 5 m/s along +X
        }
    };
    Walker& walker = runner.AddComponent<Walker>();
    walker.body = &body;
    RunSeconds(engine, 1.5);

    ASSERT_GE(walker.verticalSpeeds.size(), 10u);
    EXPECT_LT(walker.verticalSpeeds[1], 0.0f) << "falling within two steps of leaving the edge";
    for (std::size_t i = 2; i < walker.verticalSpeeds.size(); ++i) {
        // Strictly faster at each step: a move that overwrote the vertical speed would hold it
        // level here, even though the body is asked to keep its height.
        EXPECT_LT(walker.verticalSpeeds[i], walker.verticalSpeeds[i - 1]) << "still speeding up at step " << i;
    }
    EXPECT_LT(runner.GetTransform().Position().y, -1.0f);
    EXPECT_EQ(runner.GetTransform().Rotation(), IdentityRotation());
}

TEST(RigidBodies, LockedRotationKeepsACapsuleUprightWhereAFreeOneTopples) {
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "free");
        Engine engine;
        MakeGround(engine, "track", Vector3(0.0f), Vector3(4.0f, 1.0f, 4.0f));
        // Half over the edge: the capsule's foot rests on the corner.
        GameObject& runner = MakeRunner(engine, "runner", Vector3(2.3f, 1.05f, 0.0f));
        RigidBody& body = *runner.GetComponent<RigidBody>();
        // The runner comes with its rotation locked; an empty set of axes frees it.
        if (!locked) body.SetFreezeRotation({});
        RunSeconds(engine, 1.0);
        // Up().y is the cosine of the tilt. Rounding can push it just over 1, where acos gives
        // NaN, hence the clamp.
        const float tilt = glm::degrees(std::acos(std::clamp(runner.GetTransform().Up().y, -1.0f, 1.0f)));
        if (locked) {
            EXPECT_LT(tilt, 1e-3f);
        } else {
            // The centre is 0.3 m beyond the edge but the foot still touches, so gravity turns the
            // free capsule about the corner.
            EXPECT_GT(tilt, 10.0f);
        }
    }
}

}  // namespace
}  // namespace engine::physics::testing
