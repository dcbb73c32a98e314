/*
 * Checks that colliders on child objects belong to the body of the object above them: they give it
 * its shape, rest it on the ground, and report contacts to both their own object and the body's.
 * The tests drop or move such bodies and then read heights, the body count and the contact log.
 * Heights follow from the lowest box, since the ground's top face is at y = 0. Changes made while
 * running, such as a new parent, a new size or a removed child, must reach the body and close open
 * contacts exactly once.
 */
#include <gtest/gtest.h>

#include "PhysicsTestSupport.h"

namespace engine::physics::testing {
namespace {

using Log = std::vector<std::string>;

class CompoundBodies : public ::testing::Test {
protected:
    // The log is static and outlives every engine. A line left in it would spoil the exact counts,
    // so it is emptied on both sides of a test.
    CompoundBodies() { ContactLog::Log().clear(); }
    ~CompoundBodies() override { ContactLog::Log().clear(); }
};

/// A child object of `parent` at `local`, with a box collider of `size`.
GameObject& AddBoxChild(Engine& engine, GameObject& parent, const std::string& name, const Vector3& local,
                        const Vector3& size) {
    GameObject& child = engine.GetWorld().CreateObject(name);
    child.GetTransform().SetParent(&parent.GetTransform(), false);
    child.GetTransform().SetLocalPosition(local);
    child.AddComponent<BoxCollider>().SetSize(size);
    return child;
}

TEST_F(CompoundBodies, ChildCollidersStopTheirParentsBodyWhereTheirTransformsPutThem) {
    struct Case {
        const char* name;
        float rootScale;
        bool ownSphere;        ///< the root has a collider of its own too
        Quaternion childTurn;  ///< the feet's local rotation
        // Distance from the root to the lowest point of the feet. Unturned, the box is 1 m high
        // and centred 1 m down: 1 + 0.5 = 1.5. A root scale of 2 doubles both parts to 3. Turned
        // by 90 degrees about z, the 2 m side stands upright: 1 + 1 = 2.
        float restingHeight;   ///< of the root
    };
    // The feet: a 2 x 1 x 1 box one metre below the root.
    const Case cases[] = {
        {"a child collider alone", 1.0f, false, IdentityRotation(), 1.5f},
        {"beside a collider of the root's own", 1.0f, true, IdentityRotation(), 1.5f},
        {"under a root scaled twice", 2.0f, false, IdentityRotation(), 3.0f},
        {"turned upright: two metres tall", 1.0f, false, EulerDegrees({0.0f, 0.0f, 90.0f}), 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactLog::Log().clear();
        Engine engine;
        GameObject& track = MakeGround(engine, "track", Vector3(0.0f), Vector3(10.0f, 1.0f, 10.0f));
        track.AddComponent<ContactLog>();
        GameObject& runner = engine.GetWorld().CreateObject("runner");
        runner.GetTransform().SetPosition(Vector3(0.0f, 5.0f, 0.0f));
        runner.GetTransform().SetLocalScale(Vector3(c.rootScale));
        // Reaches just 0.25 m below the root, so the feet still land first and the resting height
        // stays 1.5.
        if (c.ownSphere) runner.AddComponent<SphereCollider>().SetRadius(0.25f);
        RigidBody& body = runner.AddComponent<RigidBody>();
        body.SetFreezeRotation({true, true, true});
        runner.AddComponent<ContactLog>();
        GameObject& feet = AddBoxChild(engine, runner, "feet", Vector3(0.0f, -1.0f, 0.0f), Vector3(2.0f, 1.0f, 1.0f));
        feet.GetTransform().SetLocalRotation(c.childTurn);
        EXPECT_EQ(PhysicsWorld::Of(engine).BodyCount(), 2u) << "the track, and one body for the runner";

        RunSeconds(engine, 3.0);
        EXPECT_NEAR(body.Position().y, c.restingHeight, 0.02f);
        EXPECT_NEAR(glm::length(body.Velocity()), 0.0f, 0.05f);
        // In three of the cases the root has no collider at all, yet its log hears the landing.
        EXPECT_EQ(ContactLog::Count("runner.CollisionEnter(track)"), 1)
            << "the body's object hears its child's contact";
        // The other side is told the name of the collider's object, feet, not that of the body's.
        EXPECT_EQ(ContactLog::Count("track.CollisionEnter(feet)"), 1);
        EXPECT_EQ(track.GetComponent<ContactLog>()->LastOtherBody, &body) << "the feet move with the runner's body";
        EXPECT_EQ(feet.GetComponent<BoxCollider>()->AttachedRigidBody(), &body);
    }
}

TEST_F(CompoundBodies, AChildColliderThatMovesWithinTheBodyMovesTheBody) {
    Engine engine({.FrameTime = Engine::FixedStep});
    MakeGround(engine, "track", Vector3(0.0f), Vector3(10.0f, 1.0f, 10.0f));
    GameObject& runner = engine.GetWorld().CreateObject("runner");
    runner.GetTransform().SetPosition(Vector3(0.0f, 2.0f, 0.0f));
    runner.AddComponent<SphereCollider>().SetRadius(0.25f);
    RigidBody& body = runner.AddComponent<RigidBody>();
    body.SetFreezeRotation({true, true, true});
    GameObject& leg = AddBoxChild(engine, runner, "leg", Vector3(0.0f, -1.0f, 0.0f), Vector3(1.0f));
    RunSeconds(engine, 1.0);
    ASSERT_NEAR(body.Position().y, 1.5f, 0.02f);

    for (int step = 1; step <= 50; ++step) {  // the leg stretches down, a metre in a second
        // Goes down 0.02 m in each step, so the contact lifts the body bit by bit. After 50 steps
        // the leg's centre is 2 m below the root and its bottom 2.5 m.
        leg.GetTransform().SetLocalPosition(Vector3(0.0f, -1.0f - 0.02f * static_cast<float>(step), 0.0f));
        engine.RunFrame();
    }
    RunSeconds(engine, 0.5);
    EXPECT_NEAR(body.Position().y, 2.5f, 0.05f) << "pushed up by its own leg";
    for (int step = 1; step <= 50; ++step) {  // and grows
        // The box grows both ways from its centre. One more metre of height lowers the bottom by
        // half a metre, from 2.5 to 3 m below the root.
        leg.GetComponent<BoxCollider>()->SetSize(Vector3(1.0f, 1.0f + 0.02f * static_cast<float>(step), 1.0f));
        engine.RunFrame();
    }
    RunSeconds(engine, 0.5);
    EXPECT_NEAR(body.Position().y, 3.0f, 0.05f);
}

TEST_F(CompoundBodies, AColliderMovedUnderABodyJoinsItAndLeavesItWhenMovedOut) {
    Engine engine;
    MakeGround(engine, "track", Vector3(0.0f), Vector3(10.0f, 1.0f, 10.0f));
    GameObject& cargo = engine.GetWorld().CreateObject("cargo");  // a static crate hanging in the air
    cargo.GetTransform().SetPosition(Vector3(0.0f, 1.0f, 0.0f));
    cargo.AddComponent<BoxCollider>();
    GameObject& ball = engine.GetWorld().CreateObject("ball");
    ball.GetTransform().SetPosition(Vector3(0.0f, 3.0f, 0.0f));
    ball.AddComponent<SphereCollider>().SetRadius(0.5f);
    RigidBody& body = ball.AddComponent<RigidBody>();
    body.SetFreezeRotation({true, true, true});
    body.SetUseGravity(false);
    engine.RunFrame();
    ASSERT_EQ(PhysicsWorld::Of(engine).BodyCount(), 3u);

    // Without a second argument the crate keeps its place in the world, 2 m below the ball.
    // Resting with its centre at 0.5, it therefore holds the ball at 2.5.
    cargo.GetTransform().SetParent(&ball.GetTransform());
    body.SetUseGravity(true);
    RunSeconds(engine, 2.0);
    EXPECT_EQ(PhysicsWorld::Of(engine).BodyCount(), 2u);
    EXPECT_NEAR(cargo.GetTransform().Position().y, 0.5f, 0.02f) << "carried down to the track";
    EXPECT_NEAR(body.Position().y, 2.5f, 0.02f);

    cargo.GetTransform().SetParent(nullptr);
    // Put aside by 3 m, out of the ball's path; the crate would otherwise lie under it and catch
    // it.
    cargo.GetTransform().SetPosition(Vector3(3.0f, 0.5f, 0.0f));
    RunSeconds(engine, 2.0);
    EXPECT_EQ(PhysicsWorld::Of(engine).BodyCount(), 3u);
    EXPECT_NEAR(body.Position().y, 0.5f, 0.02f) << "the ball falls to the track without it";
    EXPECT_NEAR(cargo.GetTransform().Position().y, 0.5f, 1e-4f) << "static again";

    ball.GetComponent<RigidBody>()->SetEnabled(false);  // no body: the ball's own collider is static
    RunSeconds(engine, 0.5);
    EXPECT_EQ(PhysicsWorld::Of(engine).BodyCount(), 3u);
    EXPECT_EQ(ball.GetComponent<SphereCollider>()->AttachedRigidBody(), nullptr);
}

TEST_F(CompoundBodies, AChildTriggerReportsToItsObjectAndToTheBodysObject) {
    Engine engine({.FrameTime = Engine::FixedStep});
    MakeGround(engine, "track", Vector3(0.0f), Vector3(40.0f, 1.0f, 10.0f));
    GameObject& runner = MakeRunner(engine, "runner", Vector3(0.0f, 1.0f, 0.0f));
    runner.AddComponent<ContactLog>();
    GameObject& reach = engine.GetWorld().CreateObject("reach");  // a sphere around the runner
    reach.GetTransform().SetParent(&runner.GetTransform(), false);
    SphereCollider& sphere = reach.AddComponent<SphereCollider>();
    sphere.SetRadius(1.5f);
    sphere.SetIsTrigger(true);
    reach.AddComponent<ContactLog>();
    GameObject& visitor = MakeRunner(engine, "visitor", Vector3(6.0f, 1.0f, 0.0f));
    visitor.AddComponent<ContactLog>();
    RigidBody& walker = *visitor.GetComponent<RigidBody>();
    // The trigger is counted as a body apart from the runner's, unlike a solid child collider,
    // which joins its parent's.
    EXPECT_EQ(PhysicsWorld::Of(engine).BodyCount(), 4u) << "the track, the runner, its trigger and the visitor";

    // The visitor walks past at 3 m/s, 1.5 m beside the runner: through the reach only.
    visitor.GetTransform().SetPosition(Vector3(6.0f, 1.0f, 1.5f));
    for (int step = 0; step < 200; ++step) {
        // 3 m/s over 200 steps is 12 m, from x = 6 to -6. The capsules, each 0.5 m in radius, pass
        // with 0.5 m between them, while the 1.5 m sphere touches the visitor for x between about
        // -1.3 and 1.3: some 44 steps, enough for the stay count below.
        walker.MovePosition(walker.Position() + Vector3(-0.06f, 0.0f, 0.0f));
        engine.RunFrame();
    }
    EXPECT_LT(walker.Position().x, -5.0f);
    for (const char* line :
         {"reach.TriggerEnter(visitor)", "runner.TriggerEnter(visitor)", "visitor.TriggerEnter(reach)",
          "reach.TriggerExit(visitor)", "runner.TriggerExit(visitor)", "visitor.TriggerExit(reach)"}) {
        EXPECT_EQ(ContactLog::Count(line), 1) << line;
    }
    EXPECT_GT(ContactLog::Count("runner.TriggerStay(visitor)"), 10);
    EXPECT_EQ(ContactLog::Count("runner.CollisionEnter(visitor)"), 0) << "a trigger does not push";
    // The sphere reaches down to y = -0.5 and overlaps the track all the time, so this line would
    // be there if static colliders counted.
    EXPECT_EQ(ContactLog::Count("runner.TriggerEnter(track)"), 0) << "nor does it report static colliders";
    const Log& log = ContactLog::Log();
    // Gives the index of the first such line, or the log's size if there is none; the counts above
    // have already checked that both lines exist.
    const auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    EXPECT_LT(at("reach.TriggerEnter(visitor)"), at("runner.TriggerEnter(visitor)")) << "the collider's object first";
}

TEST_F(CompoundBodies, ChildrenTakenAwayDuringTheContactCallsEndTheirContactsOnce) {
    enum class Action { DestroyLeftFoot, DeactivateLeftFoot, DestroyRunner, DeactivateRunner, RemoveBody };
    struct Case {
        const char* name;
        Action action;
    };
    const Case cases[] = {
        {"left foot destroyed", Action::DestroyLeftFoot},  {"left foot deactivated", Action::DeactivateLeftFoot},
        {"whole runner destroyed", Action::DestroyRunner}, {"whole runner deactivated", Action::DeactivateRunner},
        {"runner's body disabled", Action::RemoveBody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactLog::Log().clear();
        Engine engine({.FrameTime = Engine::FixedStep});  // a destruction ends the step's frame
        GameObject& track = MakeGround(engine, "track", Vector3(0.0f), Vector3(10.0f, 1.0f, 10.0f));
        track.AddComponent<ContactLog>();
        GameObject& runner = engine.GetWorld().CreateObject("runner");
        runner.GetTransform().SetPosition(Vector3(0.0f, 3.0f, 0.0f));
        RigidBody& body = runner.AddComponent<RigidBody>();
        body.SetFreezeRotation({true, true, true});
        // The feet are 0.5 m cubes centred 1 m down, so the runner stands at 1 + 0.25 = 1.25.
        GameObject& left = AddBoxChild(engine, runner, "left", Vector3(-0.5f, -1.0f, 0.0f), Vector3(0.5f));
        AddBoxChild(engine, runner, "right", Vector3(0.5f, -1.0f, 0.0f), Vector3(0.5f));
        left.AddComponent<ContactLog>();

        // Both feet land in the same step; the runner's first call takes something away.
        struct Remover : Component, ContactListener {
            Action action{};
            GameObject* left = nullptr;
            bool* done = nullptr;  ///< outside: the runner may be gone when it is read
            void OnCollisionEnter(const Collision&) override {
                // Sets the flag and reads its old value in one go: the second foot's call returns
                // here, so one thing is taken away per case.
                if (std::exchange(*done, true)) return;
                switch (action) {
                    case Action::DestroyLeftFoot: GetWorld().Destroy(*left); break;
                    case Action::DeactivateLeftFoot: left->SetActive(false); break;
                    case Action::DestroyRunner: GetWorld().Destroy(Owner()); break;
                    case Action::DeactivateRunner: Owner().SetActive(false); break;
                    case Action::RemoveBody: Owner().GetComponent<RigidBody>()->SetEnabled(false); break;
                }
            }
        };
        Remover& remover = runner.AddComponent<Remover>();
        remover.action = c.action;
        remover.left = &left;
        bool done = false;
        remover.done = &done;
        runner.AddComponent<ContactLog>();
        RunSeconds(engine, 2.0);
        ASSERT_TRUE(done);

        // Whether the track hears of the left foot before the removal depends on the order of the
        // calls, so exits are compared with the enters actually logged and not with a fixed 1.
        const long leftEnters = ContactLog::Count("track.CollisionEnter(left)");
        const long leftExits = ContactLog::Count("track.CollisionExit(left)");
        const long rightExits = ContactLog::Count("track.CollisionExit(right)");
        EXPECT_LE(leftEnters, 1);
        switch (c.action) {
            case Action::DestroyLeftFoot:
            case Action::DeactivateLeftFoot:
                EXPECT_EQ(leftExits, leftEnters) << "one exit for the enter it had, if any";
                EXPECT_EQ(rightExits, 0);
                // The locked rotation lets it stand on a foot that is off centre by half a metre,
                // at the same height as on both.
                EXPECT_NEAR(body.Position().y, 1.25f, 0.02f) << "the runner stands on its right foot";
                break;
            // After a destruction body and left refer to objects that are gone, so this branch
            // reads nothing but the log.
            case Action::DestroyRunner:
            case Action::DeactivateRunner:
                EXPECT_EQ(leftExits, leftEnters);
                EXPECT_EQ(rightExits, ContactLog::Count("track.CollisionEnter(right)"));
                EXPECT_EQ(ContactLog::Count("track.CollisionStay(right)"), 0);
                break;
            case Action::RemoveBody:
                // The feet stay where they landed, static colliders on a static track.
                EXPECT_EQ(leftExits, leftEnters);
                EXPECT_EQ(rightExits, ContactLog::Count("track.CollisionEnter(right)"));
                EXPECT_EQ(body.Position(), runner.GetTransform().Position());
                EXPECT_GT(left.GetTransform().Position().y, 0.1f) << "no longer falling";
                EXPECT_EQ(left.GetComponent<BoxCollider>()->AttachedRigidBody(), nullptr);
                break;
        }
        // The removal happens on the very step that brings the first contact, and a stay would
        // need a later step with the contact still open.
        EXPECT_EQ(ContactLog::Count("left.CollisionStay(track)"), 0) << "gone, or no longer touching";
    }
}

}  // namespace
}  // namespace engine::physics::testing
