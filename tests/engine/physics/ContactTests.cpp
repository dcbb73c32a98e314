/*
 * Checks which enter, stay and exit calls a pair of touching or overlapping objects receives, on
 * which side, in what order and how often. Each test builds a small world, attaches a ContactLog
 * to the objects it watches, runs simulated time and then counts lines or compares their positions
 * in one shared log. Some actions, such as turning a collider into a trigger, must produce their
 * exit at once, while a destroyed object leaves at the end of its frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestSupport.h"

namespace engine::physics::testing {
namespace {

using Log = std::vector<std::string>;

// The log is a function-local static that outlives a test, so without the clearing a test could
// count lines left by the one before it.
class Contacts : public ::testing::Test {
protected:
    Contacts() { ContactLog::Log().clear(); }
    ~Contacts() override { ContactLog::Log().clear(); }
};

/// The position of the first line equal to `line` in the log, or the log's size.
std::size_t FirstIndexOf(const std::string& line) {
    const auto& log = ContactLog::Log();
    return static_cast<std::size_t>(std::find(log.begin(), log.end(), line) - log.begin());
}

/// The position of the last line equal to `line` in the log, or the log's size.
std::size_t LastIndexOf(const std::string& line) {
    const auto& log = ContactLog::Log();
    const auto found = std::find(log.rbegin(), log.rend(), line);
    // The distance from a reverse iterator to rend() is one more than the forward position. With
    // three lines and a match on the last, rend() - found is 3 and the result is 2.
    return found == log.rend() ? log.size() : static_cast<std::size_t>(log.rend() - found - 1);
}

TEST_F(Contacts, ARunnerPassesThroughAStaticTriggerWithOneEnterStaysAndOneExitOnBothSides) {
    Engine engine({.FrameTime = Engine::FixedStep});
    GameObject& obstacle = engine.GetWorld().CreateObject("obstacle");
    obstacle.GetTransform().SetPosition(Vector3(3.0f, 0.0f, 0.0f));
    BoxCollider& box = obstacle.AddComponent<BoxCollider>();
    box.SetSize(Vector3(1.0f, 2.0f, 2.0f));
    box.SetIsTrigger(true);
    obstacle.AddComponent<ContactLog>();
    GameObject& runner = MakeRunner(engine, "runner", Vector3(0.0f));
    RigidBody& body = *runner.GetComponent<RigidBody>();
    body.SetUseGravity(false);
    body.SetVelocity(Vector3(2.0f, 0.0f, 0.0f));
    runner.AddComponent<ContactLog>();

    RunSeconds(engine, 3.0);
    EXPECT_NEAR(runner.GetTransform().Position().x, 6.0f, 1e-3f) << "a trigger does not stop the runner";
    EXPECT_NEAR(body.Velocity().x, 2.0f, 1e-4f);
    // They overlap while the runner covers the box's depth plus its own diameter (and the offset).
    const float overlapSteps = (1.0f + 1.0f + 2.0f * PhysicsWorld::ContactOffset) / (2.0f * 0.02f);
    for (const std::string self : {"obstacle", "runner"}) {
        const std::string other = self == "runner" ? "obstacle" : "runner";
        SCOPED_TRACE(self);
        EXPECT_EQ(ContactLog::Count(self + ".TriggerEnter(" + other + ")"), 1);
        EXPECT_EQ(ContactLog::Count(self + ".TriggerExit(" + other + ")"), 1);
        // The enter takes the place of the first stay, hence the added one. Two metres at 0.04 m a
        // step make 50 steps, plus a little for the contact offset, and the tolerance allows for
        // where the steps fall at either edge.
        EXPECT_NEAR(static_cast<float>(ContactLog::Count(self + ".TriggerStay(" + other + ")")) + 1.0f, overlapSteps,
                    2.0f);
        EXPECT_LT(FirstIndexOf(self + ".TriggerEnter(" + other + ")"),
                  FirstIndexOf(self + ".TriggerStay(" + other + ")"));
        // With no stay at all LastIndexOf gives the log's size, which no position exceeds, so the
        // check fails instead of passing by default.
        EXPECT_GT(FirstIndexOf(self + ".TriggerExit(" + other + ")"),
                  LastIndexOf(self + ".TriggerStay(" + other + ")"));
        EXPECT_EQ(ContactLog::Count(self + ".CollisionEnter(" + other + ")"), 0) << "no collision calls for a trigger";
    }
}

TEST_F(Contacts, AFallingBallCollidesWithTheTrackAndLeavesIt) {
    Engine engine({.FrameTime = Engine::FixedStep});
    GameObject& track = MakeGround(engine, "track", Vector3(0.0f), Vector3(4.0f, 1.0f, 4.0f));
    ContactLog& trackLog = track.AddComponent<ContactLog>();
    GameObject& ball = engine.GetWorld().CreateObject("ball");
    ball.GetTransform().SetPosition(Vector3(0.5f, 1.0f, 0.0f));
    ball.AddComponent<SphereCollider>().SetRadius(0.5f);
    RigidBody& body = ball.AddComponent<RigidBody>();
    ContactLog& ballLog = ball.AddComponent<ContactLog>();

    RunSeconds(engine, 1.0);
    EXPECT_EQ(ContactLog::Count("ball.CollisionEnter(track)"), 1);
    EXPECT_EQ(ContactLog::Count("track.CollisionEnter(ball)"), 1);
    EXPECT_GT(ContactLog::Count("ball.CollisionStay(track)"), 30);
    EXPECT_EQ(ContactLog::Count("ball.CollisionStay(track)"), ContactLog::Count("track.CollisionStay(ball)"));
    EXPECT_EQ(ContactLog::Count("ball.CollisionExit(track)"), 0);
    EXPECT_EQ(trackLog.LastOtherBody, &body) << "the track learns the ball's body";
    // Null is also the starting value of LastOtherBody, so it is the enter count above that shows
    // the ball's call was made.
    EXPECT_EQ(ballLog.LastOtherBody, nullptr) << "the track is static";
    // An empty list would let the loop below pass without checking anything. The points come from
    // the latest stay, so they describe the ball at rest and not its impact.
    ASSERT_FALSE(ballLog.LastContacts.empty());
    for (const ContactPoint& contact : ballLog.LastContacts) {
        EXPECT_NEAR(contact.Normal.y, 1.0f, 1e-3f) << "pointing from the track toward the ball";
        EXPECT_NEAR(contact.Point.x, 0.5f, 1e-2f);
        EXPECT_NEAR(contact.Point.y, 0.0f, 1e-2f) << "on the track's top face";
        EXPECT_LT(contact.Separation, PhysicsWorld::ContactOffset);
    }
    ASSERT_FALSE(trackLog.LastContacts.empty());
    EXPECT_NEAR(trackLog.LastContacts.front().Normal.y, -1.0f, 1e-3f) << "and toward the track for the track";
    EXPECT_NEAR(trackLog.LastContacts.front().Point.y, 0.0f, 1e-2f) << "on the ball's lowest point";

    // Gravity goes off first, otherwise the ball would drop back and touch the track a second
    // time. At 1 m/s it is half a metre up after the half second.
    body.SetUseGravity(false);
    body.SetVelocity(Vector3(0.0f, 1.0f, 0.0f));
    RunSeconds(engine, 0.5);
    EXPECT_EQ(ContactLog::Count("ball.CollisionExit(track)"), 1);
    EXPECT_EQ(ContactLog::Count("track.CollisionExit(ball)"), 1);
    const auto lines = ContactLog::Log().size();
    RunSeconds(engine, 0.5);
    EXPECT_EQ(ContactLog::Log().size(), lines) << "nothing more once apart";
}

// Guards against a contact that flickers while its support moves. Each case lets the runner
// settle, then asks for five seconds without an enter or exit. Riding adds a feedback loop: an
// exit would unparent the runner and the next enter would parent it again.
TEST_F(Contacts, ABodyRestingOnAPlatformThatMovesAwayOrUpKeepsOneContact) {
    /// Moves its object at `Velocity`, every frame as an animation does, or every fixed step.
    struct Mover : Component {
        Vector3 Velocity{0.0f};
        bool EveryFrame = true;
        // Moving by frames means that a step may find the platform shifted twice: at 1 m/s one
        // frame moves it 1/60 m and two about 0.033 m. Moving in FixedUpdate gives an even 0.02 m
        // a step.
        void Update() override {
            if (EveryFrame) Move(Engine::Current()->DeltaTime());
        }
        void FixedUpdate() override {
            if (!EveryFrame) Move(Engine::Current()->FixedDeltaTime());
        }
        void Move(float seconds) { GetTransform().SetPosition(GetTransform().Position() + Velocity * seconds); }
    };
    /// Rides what it stands on: parented on enter, back to the root on exit.
    struct Rider : Component, ContactListener {
        int parentings = 0;
        void OnCollisionEnter(const Collision& collision) override {
            // Passing true keeps the runner's place in the world. The new parent is the object of
            // the touched collider, so it is the deck and not the platform when the boxes sit on
            // children.
            GetTransform().SetParent(&collision.OtherTransform(), true);
            ++parentings;
        }
        void OnCollisionExit(const Collision&) override { GetTransform().SetParent(nullptr, true); }
    };
    struct Case {
        const char* name;
        bool kinematicBody;  ///< a kinematic rigid body, or a collider moved by its transform only
        bool everyFrame;
        bool rides;  ///< the runner is parented under the platform while it touches it
        Vector3 velocity;
        Vector3 center{0.0f};     ///< of the platform's box within its object
        bool onChildren = false;  ///< the runner's capsule and the platform's two boxes sit on child objects
    };
    for (const Case& c :
         {Case{"kinematic platform going down", true, true, false, {0.0f, -1.0f, 0.0f}},
          Case{"moving collider going down", false, true, false, {0.0f, -0.5f, 0.0f}},
          Case{"going down each fixed step", true, false, false, {0.0f, -1.0f, 0.0f}},
          Case{"elevator going down, riding", true, true, true, {0.0f, -1.0f, 0.0f}},
          Case{"elevator going up, riding", true, true, true, {0.0f, 1.0f, 0.0f}},
          Case{"sliding platform, riding", true, true, true, {1.0f, 0.0f, 0.0f}},
          Case{"offset box going down", true, true, false, {0.0f, -1.0f, 0.0f}, {2.0f, 0.0f, 0.0f}},
          Case{"offset box going up, riding", true, true, true, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -3.0f}},
          Case{"on children, going down", true, true, false, {0.0f, -1.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, true},
          Case{"on children, going down, riding", true, true, true, {0.0f, -1.0f, 0.0f}, {}, true},
          Case{"on children, sliding, riding", true, true, true, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -3.0f}, true}}) {
        SCOPED_TRACE(c.name);
        Engine engine;  // 60 frames a second over 50 fixed steps: some steps see two frames' moves
        GameObject& platform = MakeGround(engine, "platform", Vector3(0.0f), Vector3(20.0f, 0.5f, 20.0f));
        // Moving the object back by the centre and the collider forward by it leaves the box in
        // place. With (2, 0, 0) the object goes to x = -2 and the box stays around x = 0, under
        // the runner.
        platform.GetTransform().SetPosition(platform.GetTransform().Position() - c.center);
        platform.GetComponent<BoxCollider>()->SetCenter(c.center);
        Transform* surface = &platform.GetTransform();  ///< of the collider the runner stands on
        if (c.onChildren) {
            // The same box on a child of the platform, at the same place.
            GameObject& deck = engine.GetWorld().CreateObject("deck");
            surface = &deck.GetTransform();
            deck.GetTransform().SetParent(&platform.GetTransform(), false);
            deck.GetTransform().SetLocalPosition(c.center);
            deck.AddComponent<BoxCollider>().SetSize(platform.GetComponent<BoxCollider>()->Size());
            // The size has to be read before this, as the line above does for the deck.
            engine.GetWorld().Destroy(*platform.GetComponent<BoxCollider>());
            GameObject& rail = engine.GetWorld().CreateObject("rail");  // a second collider of the platform
            rail.GetTransform().SetParent(&platform.GetTransform(), false);
            // The rail covers the last metre of the 20 m box, from z = 9 to 10, and rises above
            // its top face. The runner stands near z = 0 and does not reach it.
            rail.GetTransform().SetLocalPosition(c.center + Vector3(0.0f, 0.5f, 9.5f));
            rail.AddComponent<BoxCollider>().SetSize(Vector3(20.0f, 0.5f, 1.0f));
        }
        if (c.kinematicBody) platform.AddComponent<RigidBody>().SetIsKinematic(true);
        Mover& mover = platform.AddComponent<Mover>();
        mover.EveryFrame = c.everyFrame;
        mover.Velocity = c.velocity;
        GameObject& runner = MakeRunner(engine, "runner", Vector3(0.0f, 1.0f, 0.0f));
        runner.AddComponent<ContactLog>();
        // The capsule moves to a child while the body and the listeners stay on the runner, so
        // contact calls have to reach the object that holds the body.
        if (c.onChildren) {
            GameObject& figure = engine.GetWorld().CreateObject("figure");
            figure.GetTransform().SetParent(&runner.GetTransform(), false);
            figure.AddComponent<CapsuleCollider>();
            engine.GetWorld().Destroy(*runner.GetComponent<CapsuleCollider>());
        }
        Rider* rider = c.rides ? &runner.AddComponent<Rider>() : nullptr;
        RunSeconds(engine, 0.5);  // the platform moves off under the runner, which lands on it
        ASSERT_GE(ContactLog::Count("runner.CollisionEnter(" + surface->Owner().Name() + ")"), 1);
        // Drops the landing calls and the lines of earlier cases. The parentings and the step
        // count are taken at the same point, so that each check covers the same five seconds.
        ContactLog::Log().clear();
        const int parentings = rider ? rider->parentings : 0;
        const std::int64_t firstStep = PhysicsWorld::Of(engine).StepCount();

        RunSeconds(engine, 5.0);
        EXPECT_EQ(ContactLog::Count("runner.CollisionExit(" + surface->Owner().Name() + ")"), 0);
        EXPECT_EQ(ContactLog::Count("runner.CollisionEnter(" + surface->Owner().Name() + ")"), 0)
            << "one contact all along";
        // Compared with the steps that really ran, about 250, because frames and steps do not line
        // up here.
        EXPECT_EQ(ContactLog::Count("runner.CollisionStay(" + surface->Owner().Name() + ")"),
                  PhysicsWorld::Of(engine).StepCount() - firstStep)
            << "staying at every step";
        // Subtracting the centre as well measures from the middle of the box. Half its thickness
        // is 0.25 and half the capsule's height is 1, so a standing runner is at 1.25.
        const Vector3 offset = runner.GetTransform().Position() - platform.GetTransform().Position() - c.center;
        EXPECT_NEAR(offset.y, 0.25f + 1.0f, 0.05f) << "still standing on it";
        if (rider) {
            EXPECT_EQ(rider->parentings, parentings) << "parented once";
            EXPECT_EQ(runner.GetTransform().Parent(), surface);
        }
    }
}

TEST_F(Contacts, TurningATrackIntoATriggerEndsTheCollisionAndTheBallFallsThrough) {
    Engine engine;
    GameObject& track = MakeGround(engine, "track", Vector3(0.0f), Vector3(4.0f, 1.0f, 4.0f));
    track.AddComponent<ContactLog>();
    GameObject& ball = engine.GetWorld().CreateObject("ball");
    ball.GetTransform().SetPosition(Vector3(0.0f, 0.5f, 0.0f));
    ball.AddComponent<SphereCollider>();
    ball.AddComponent<RigidBody>();
    RunSeconds(engine, 0.5);
    ASSERT_EQ(ContactLog::Count("track.CollisionEnter(ball)"), 1);

    track.GetComponent<BoxCollider>()->SetIsTrigger(true);
    // No frame has run since the call above, so the exit must have been logged inside
    // SetIsTrigger.
    EXPECT_EQ(ContactLog::Count("track.CollisionExit(ball)"), 1) << "at once";
    RunSeconds(engine, 1.0);
    EXPECT_EQ(ContactLog::Count("track.TriggerEnter(ball)"), 1);
    EXPECT_EQ(ContactLog::Count("track.TriggerExit(ball)"), 1);
    EXPECT_EQ(ContactLog::Count("track.CollisionEnter(ball)"), 1);
    // The box spans y from -1 to 0, so a centre below -1.5 is half a metre past its bottom face,
    // in keeping with the trigger exit above.
    EXPECT_LT(ball.GetTransform().Position().y, -1.5f);
}

TEST_F(Contacts, ContactsEndAtOnceWhenOneSideIsDestroyedOrDisabled) {
    enum class Action {
        DestroyVisitor,
        DisableVisitorCollider,
        DeactivateVisitor,
        DestroySensor,
        DisableSensorListener
    };
    struct Case {
        const char* name;
        bool trigger;
        Action action;
        bool visitorHearsExit;
        bool sensorHearsExit;
    };
    // A side that is destroyed or deactivated gets no exit, but the other side does. Disabling a
    // collider leaves both listeners active, so both hear it. Disabling a listener leaves the
    // contact itself intact, so neither side gets an exit.
    const Case cases[] = {
        {"trigger, visitor destroyed", true, Action::DestroyVisitor, false, true},
        {"trigger, visitor's collider disabled", true, Action::DisableVisitorCollider, true, true},
        {"trigger, visitor deactivated", true, Action::DeactivateVisitor, false, true},
        {"trigger, sensor destroyed", true, Action::DestroySensor, true, false},
        {"trigger, sensor's listener disabled", true, Action::DisableSensorListener, false, false},
        {"collision, visitor destroyed", false, Action::DestroyVisitor, false, true},
        {"collision, sensor destroyed", false, Action::DestroySensor, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactLog::Log().clear();
        Engine engine;
        GameObject& sensor = MakeGround(engine, "sensor", Vector3(0.0f), Vector3(4.0f, 1.0f, 4.0f));
        sensor.GetComponent<BoxCollider>()->SetIsTrigger(c.trigger);
        ContactLog& sensorLog = sensor.AddComponent<ContactLog>();
        GameObject& visitor = engine.GetWorld().CreateObject("visitor");
        // For a trigger the ball is centred on the top face and floats there without gravity. For
        // a collision it starts higher and gravity holds it on the surface.
        visitor.GetTransform().SetPosition(Vector3(0.0f, c.trigger ? 0.0f : 0.5f, 0.0f));
        SphereCollider& sphere = visitor.AddComponent<SphereCollider>();
        visitor.AddComponent<RigidBody>().SetUseGravity(!c.trigger);
        visitor.AddComponent<ContactLog>();
        RunSeconds(engine, 0.2);
        const std::string kind = c.trigger ? "Trigger" : "Collision";
        ASSERT_EQ(ContactLog::Count("visitor." + kind + "Enter(sensor)"), 1);
        ASSERT_EQ(ContactLog::Count("sensor." + kind + "Enter(visitor)"), 1);

        // Taken before the action, so that exits logged inside the call itself are counted too.
        const std::size_t before = ContactLog::Log().size();
        switch (c.action) {
            case Action::DestroyVisitor: engine.GetWorld().Destroy(visitor); break;
            case Action::DisableVisitorCollider: sphere.SetEnabled(false); break;
            case Action::DeactivateVisitor: visitor.SetActive(false); break;
            case Action::DestroySensor: engine.GetWorld().Destroy(sensor); break;
            case Action::DisableSensorListener: sensorLog.SetEnabled(false); break;
        }
        engine.RunFrame();  // a destruction happens at the end of the frame
        RunSeconds(engine, 0.2);
        const Log after(ContactLog::Log().begin() + static_cast<std::ptrdiff_t>(before), ContactLog::Log().end());
        const auto count = [&](const std::string& line) { return std::count(after.begin(), after.end(), line); };
        EXPECT_EQ(count("visitor." + kind + "Exit(sensor)"), c.visitorHearsExit ? 1 : 0);
        EXPECT_EQ(count("sensor." + kind + "Exit(visitor)"), c.sensorHearsExit ? 1 : 0);
        if (c.action == Action::DisableSensorListener) {
            EXPECT_EQ(count("sensor." + kind + "Stay(visitor)"), 0) << "a disabled listener hears nothing";
            EXPECT_GT(count("visitor." + kind + "Stay(sensor)"), 5) << "while the contact goes on";
        } else {
            // Stays may still come before the first exit, as a destroyed object takes part until
            // its frame ends. From that exit on, the rest of the log must be the exits alone: two
            // lines when both sides hear, otherwise one.
            const auto exit = std::find_if(after.begin(), after.end(), [](const std::string& line) {
                return line.find("Exit") != std::string::npos;
            });
            ASSERT_NE(exit, after.end());
            const auto calls = after.end() - exit;
            EXPECT_EQ(calls, (c.visitorHearsExit ? 1 : 0) + (c.sensorHearsExit ? 1 : 0)) << "nothing after the exits";
        }
    }
}

}  // namespace
}  // namespace engine::physics::testing
