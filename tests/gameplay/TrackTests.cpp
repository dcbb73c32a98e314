/*
 * Loads track objects (obstacles, puddles, hearts, moving platforms, the finish) from JSON scenes
 * into an engine world and lets physics bring bot runners into contact with them. The fixture
 * supplies the config records and the helpers. A typical test loads the object first, then makes a
 * runner, walks it along the X axis and reads its health, speed multiplier, place or parent.
 * Contacts reach a track object mostly through ColliderHelper forwarders, so the ids in its fields
 * have to match those in the scene. An exception in a contact handler is logged and not thrown
 * into the test, so many tests also check the error log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "GameplayTestSupport.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/physics/Collision.h"
#include "gameplay/BotStickmanController.h"
#include "gameplay/PlaceController.h"
#include "gameplay/TrackObjects.h"
#include "util/Errors.h"

namespace gameplay::testing {
namespace {

using engine::GameObject;
using engine::Vector3;

class Track : public RaceWorld {
protected:
    // Expected values in the tests follow from these numbers: a runner starts with 3 health, the
    // hammer takes 1 and animates at 2.5, the mud slows to 0.5, the heart gives 2 and the lift
    // animates at 0.75. A scene picks its record by id through `_configId`.
    Track() {
        SetRunners({Runner("runner", 3)});
        SetTrackObjects({TrackRecord("hammer", 2.5f, 1, 0, 0.0f, 0.0f), TrackRecord("mud", 0.0f, 0, 0, 0.5f, 1.0f),
                         TrackRecord("heart", 0.0f, 0, 2, 0.0f, 0.0f), TrackRecord("lift", 0.75f, 0, 0, 0.0f, 0.0f)});
    }

    /// A bot at `position`, injected, heading nowhere.
    BotStickmanController& MakeRunner(const Vector3& position, PlaceController* places = nullptr) {
        GameObject& runner = Instantiate(RunnerTemplate("BotStickmanController"), position);
        InjectMove(runner, "runner");
        auto& bot = *runner.GetComponent<BotStickmanController>();
        // Inject takes a pointer to this local, so it has to live until the call returns. Only a
        // test with a finish passes `places`.
        const BotStickmanController::ExtraData data("runner", places, "Bot");
        bot.Inject(Scope(), &data);
        return bot;
    }

    static BaseMoveController& MoveOf(const BaseStickmanController& runner) {
        return *runner.GetTransform().Owner().GetComponent<BaseMoveController>();
    }

    /// Walks `runner` to `x` along the X axis and waits until it is there.
    void WalkTo(const BaseStickmanController& runner, float x) {
        // Keeps the height but aims at z = 0, so a runner in a side lane is drawn to the middle.
        // Tests that need lanes call MoveTo themselves.
        MoveOf(runner).MoveTo(Vector3(x, runner.GetTransform().Position().y, 0.0f));
        Engine().RunUntil([&] { return std::abs(runner.GetTransform().Position().x - x) < 0.05f; }, 2000);
    }

    /// Loads a scene of one track object and injects its components, as a level load does.
    template <class T>
    T& LoadTrackObject(const std::string& json) {
        const auto roots = Load(json);
        T* found = nullptr;
        for (GameObject* root : roots) {
            // A later match replaces an earlier one, so with two objects of type T in the scene
            // just the last would be injected and returned.
            for (T* object : root->GetComponentsInChildren<T>()) found = object;
        }
        if (!found) throw std::runtime_error("no track object in the scene");
        found->Inject(Scope(), nullptr);
        return *found;
    }

    /// A trigger box of 1 x 2 x 2 at `x`, with a forwarder owned by itself.
    static std::string TriggerBox(const std::string& id, float x, const std::string& extraComponents = "") {
        // The forwarder's id is `id` plus "-helper", which is what the `_colliderHelper` and
        // `_colliderHelpers` fields name. `extraComponents` is pasted after the last component and
        // must begin with a comma. Inside a "children" list, `x` is relative to the parent.
        return R"({"id":")" + id + R"(","name":")" + id + R"(","position":[)" + std::to_string(x) +
               R"(,0,0],"components":[{"type":"BoxCollider","fields":{"Size":[1,2,2],"IsTrigger":true}},
                  {"type":"ColliderHelper","id":")" +
               id + R"(-helper","fields":{"_owner":")" + id + R"("}})" + extraComponents + "]}";
    }
};

// The box at x = 3 spans 2.5 to 3.5, so the walk from 0 to 6 crosses it once. A dangerous obstacle
// leaves 3 - 1 = 2 health, a stopped one leaves 3. An obstacle is dangerous from the start until
// OnStopMove, and again after OnStartMove.
TEST_F(Track, AnObstacleHitsRunnersOnlyWhileItsMotionIsDangerous) {
    struct Case {
        const char* name;
        std::vector<const char*> events;  // before the runner enters
        int health;
    };
    const Case cases[] = {
        {"from the start", {}, 2},
        {"after a stop", {"OnStopMove"}, 3},
        {"after a stop and a start", {"OnStopMove", "OnStartMove"}, 2},
        {"other events change nothing", {"OnStopMove", "Swing"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& obstacle = LoadTrackObject<Obstacle>(R"({"objects":[{"id":"hammer","name":"Hammer","components":[
            {"type":"Animator","id":"anim","fields":{"Controller":")" +
                                                   std::string(ControllerName) + R"("}},
            {"type":"Obstacle","fields":{"_configId":"hammer","_animator":"anim","_colliderHelpers":["head-helper"]}}],
            "children":[)" + TriggerBox("head", 3.0f) +
                                                   "]}]}");
        // Injection alone has put the record's speed on the Animator; this test has run no frame
        // yet.
        EXPECT_FLOAT_EQ(obstacle.GetTransform().Owner().GetComponent<engine::anim::Animator>()->GetFloat("Speed"),
                        2.5f);
        for (const char* event : c.events) obstacle.OnAnimationEvent(event);
        BotStickmanController& runner = MakeRunner(Vector3(0.0f));
        WalkTo(runner, 6.0f);
        EXPECT_EQ(runner.Health(), c.health);
        // The next case loads the same ids and walks the same path, so both objects have to be
        // gone first.
        Engine().GetWorld().Destroy(obstacle.GetTransform().Owner());
        Engine().GetWorld().Destroy(runner.GetTransform().Owner());
        Step();
    }
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

// Child positions are relative to the bar at x = 8, so the boxes stand at 8 - 6 = 2, 8 - 4 = 4 and
// 8, and one walk to x = 10 passes all three.
TEST_F(Track, EveryForwarderOfAnObstacleHitsOnceAndItsOwnColliderToo) {
    // Two heads on children, and the obstacle's own object a trigger with a forwarder of its
    // own that it also listens to: three entries, three hits (not four).
    auto& obstacle = LoadTrackObject<Obstacle>(R"({"objects":[{"id":"bar","name":"Bar","position":[8,0,0],"components":[
        {"type":"BoxCollider","fields":{"Size":[1,2,2],"IsTrigger":true}},
        {"type":"ColliderHelper","id":"bar-helper","fields":{"_owner":"bar"}},
        {"type":"Obstacle","fields":{"_configId":"hammer","_colliderHelpers":["a-helper","b-helper","bar-helper"]}}],
        "children":[)" + TriggerBox("a", -6.0f) +
                                               "," + TriggerBox("b", -4.0f) + "]}]}");
    (void)obstacle;
    BotStickmanController& runner = MakeRunner(Vector3(0.0f));
    // Healing is not capped at the starting 3: the runner enters with 13. Three hits of 1 leave
    // 10, and a fourth would leave 9.
    runner.Heal(10);
    WalkTo(runner, 10.0f);
    EXPECT_EQ(runner.Health(), 10);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(Track, AMovingObstacleBodyHearsItsChildTriggerOnceAndFindsARunnerByItsChildCollider) {
    // The obstacle's root is a kinematic body, so the engine also reports its child trigger's
    // contacts to the root; the runner's collider and forwarder sit on a child of the runner.
    LoadTrackObject<Obstacle>(R"({"objects":[{"name":"Hammer","components":[
        {"type":"RigidBody","fields":{"IsKinematic":true}},
        {"type":"Obstacle","fields":{"_configId":"hammer","_colliderHelpers":["head-helper"]}}],
        "children":[)" + TriggerBox("head", 3.0f) +
                              "]}]}");
    // MakeRunner takes the template unchanged, so this test edits its own and repeats the
    // injection by hand, move controller first and bot second.
    engine::Json runnerTemplate = RunnerTemplate("BotStickmanController");
    engine::Json& root = runnerTemplate["objects"][0];
    engine::Json components = engine::Json::array();
    // Takes the collider and the forwarder off the root and keeps the rest in order. Both return
    // on a child whose forwarder names the runner as `_owner`, so the object that is touched has
    // no runner component itself.
    for (const auto& component : root["components"]) {
        if (component["type"] != "CapsuleCollider" && component["type"] != "ColliderHelper")
            components.push_back(component);
    }
    root["components"] = components;
    root["children"].push_back(engine::Json::parse(R"({"name":"Body","components":[{"type":"CapsuleCollider"},
        {"type":"ColliderHelper","id":"helper","fields":{"_owner":"runner"}}]})"));
    GameObject& object = Instantiate(runnerTemplate, Vector3(0.0f));
    InjectMove(object, "runner");
    auto& runner = *object.GetComponent<BotStickmanController>();
    const BotStickmanController::ExtraData data("runner", nullptr, "Bot");
    runner.Inject(Scope(), &data);
    WalkTo(runner, 6.0f);
    // The same contact arrives through head-helper and through the root's body. Counted once it
    // leaves 2 health; counted twice it would leave 1.
    EXPECT_EQ(runner.Health(), 2);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(Track, ContactsOfBodiesThatAreNoRunnerAreIgnored) {
    LoadTrackObject<Obstacle>(
        R"({"objects":[)" +
        TriggerBox("head", 2.0f,
                   R"(,{"type":"Obstacle","fields":{"_configId":"hammer","_colliderHelpers":["head-helper"]}})") +
        "]}");
    // A body without a forwarder, and one whose forwarder's owner has no runner component.
    Load(R"({"objects":[
        {"name":"Crate","position":[2,0,0],"components":[{"type":"SphereCollider"},{"type":"RigidBody","fields":{"UseGravity":false}}]},
        {"id":"ball","name":"Ball","position":[2,0,0],"components":[{"type":"SphereCollider"},
            {"type":"RigidBody","fields":{"UseGravity":false}},{"type":"ColliderHelper","fields":{"_owner":"ball"}}]}]})");
    // Both bodies start inside the trigger box at x = 2 and, without gravity, stay there while
    // these steps report the contacts. The check is that finding no runner raises no exception.
    Step(5);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(Track, APuddleEasesTheSpeedMultiplierDownOnEntryAndBackOnExit) {
    LoadTrackObject<Puddle>(R"({"objects":[{"id":"mud","name":"Mud","position":[2,0,0],"components":[
        {"type":"BoxCollider","fields":{"Size":[1,2,2],"IsTrigger":true}},
        {"type":"ColliderHelper","id":"helper","fields":{"_owner":"mud"}},
        {"type":"Puddle","fields":{"_configId":"mud","_colliderHelpers":"helper"}}]}]})");
    BotStickmanController& runner = MakeRunner(Vector3(0.0f));
    BaseMoveController& move = MoveOf(runner);
    // The box spans 1.5 to 2.5, so the runner is already inside when it arrives at 2, with the
    // multiplier still on its way from 1 to 0.5.
    WalkTo(runner, 2.0f);
    const float atEntry = move.SpeedMultiplier();
    EXPECT_GT(atEntry, 0.5f) << "eased, not set";
    Engine().RunFrames(60);  // 1.2 s in the puddle, standing
    EXPECT_FLOAT_EQ(move.SpeedMultiplier(), 0.5f);
    WalkTo(runner, 6.0f);
    // The way back is eased too: the multiplier is still below 1 when the runner reaches x = 6. A
    // jump to 1 at the exit would fail here.
    EXPECT_LT(move.SpeedMultiplier(), 1.0f);
    Engine().RunFrames(60);
    EXPECT_FLOAT_EQ(move.SpeedMultiplier(), 1.0f);
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
}

TEST_F(Track, AHeartHealsOnlyTheFirstRunnerAndThenHides) {
    auto& heart = LoadTrackObject<Heart>(R"({"objects":[{"name":"Heart","position":[2,0,0],"components":[
        {"type":"Heart","fields":{"_configId":"heart","_auraParticle":"aura","_takeParticle":"take","_colliderHelper":"pickup-helper"}}],
        "children":[{"name":"Aura","components":[{"type":"ParticleEffect","id":"aura"}]},
                    {"name":"Take","active":false,"components":[{"type":"ParticleEffect","id":"take"}]},)" +
                                         TriggerBox("pickup", 0.0f) + "]}]}");
    BotStickmanController& first = MakeRunner(Vector3(0.0f, 0.0f, 0.0f));
    BotStickmanController& second = MakeRunner(Vector3(-2.0f, 0.0f, 0.0f));
    // The second runner sets off after the first has arrived, so it is certain who takes the
    // heart: the first ends at 3 + 2 = 5, the second keeps 3.
    WalkTo(first, 6.0f);
    WalkTo(second, 6.0f);
    EXPECT_EQ(first.Health(), 5);
    EXPECT_EQ(second.Health(), 3);
    EXPECT_TRUE(heart.IsTaken());
    // Looks at the heart's direct children and throws on an unknown name, so a misspelled one
    // can't pass as inactive.
    const auto active = [&](const char* name) {
        for (auto* child : heart.GetTransform().Children()) {
            if (child->Owner().Name() == name) return child->Owner().ActiveSelf();
        }
        throw std::runtime_error(name);
    };
    EXPECT_FALSE(active("Aura"));
    EXPECT_TRUE(active("Take"));
    EXPECT_FALSE(active("pickup"));
}

TEST_F(Track, TwoRunnersEnteringAHeartInTheSameStepHealOnce) {
    LoadTrackObject<Heart>(
        R"({"objects":[)" +
        TriggerBox("pickup", 2.0f,
                   R"(,{"type":"Heart","fields":{"_configId":"heart","_colliderHelper":"pickup-helper"}})") +
        "]}");
    // The two lanes mirror each other inside the box, which spans z = -1 to 1, and the distances
    // are equal, so both runners enter in the same step.
    BotStickmanController& left = MakeRunner(Vector3(0.0f, 0.0f, -0.5f));
    BotStickmanController& right = MakeRunner(Vector3(0.0f, 0.0f, 0.5f));
    MoveOf(left).MoveTo(Vector3(2.0f, 0.0f, -0.5f));
    MoveOf(right).MoveTo(Vector3(2.0f, 0.0f, 0.5f));
    Engine().RunFrames(40);
    // Which runner is served first is left open, so the sum is checked: one heal gives 3 + 5 = 8,
    // two would give 10.
    EXPECT_EQ(left.Health() + right.Health(), 3 + 5);
}

TEST_F(Track, AMovingPlatformReportsItsMotionAndCarriesWhatStandsOnIt) {
    auto& platform = LoadTrackObject<MovingPlatform>(R"({"objects":[{"name":"Lift","position":[0,-0.5,0],"components":[
        {"type":"Animator","id":"anim","fields":{"Controller":")" +
                                                     std::string(ControllerName) + R"("}},
        {"type":"MovingPlatform","fields":{"_configId":"lift","_animator":"anim","_colliderHelper":"deck-helper"}}],
        "children":[{"id":"deck","name":"Deck","components":[{"type":"BoxCollider","fields":{"Size":[4,1,4]}},
            {"type":"RigidBody","fields":{"IsKinematic":true}},
            {"type":"ColliderHelper","id":"deck-helper","fields":{"_owner":"deck"}}]}]}]})");
    EXPECT_FLOAT_EQ(platform.GetTransform().Owner().GetComponent<engine::anim::Animator>()->GetFloat("Speed"), 0.75f);
    EXPECT_FALSE(platform.IsMoving());
    platform.OnAnimationEvent("OnStartMove");
    EXPECT_TRUE(platform.IsMoving());
    platform.OnAnimationEvent("OnStopMove");
    EXPECT_FALSE(platform.IsMoving());

    // The deck is 1 high and centred at y = -0.5, so its top is at 0. The runner starts a little
    // above its standing height and drops onto it.
    BotStickmanController& runner = MakeRunner(Vector3(0.0f, 1.05f, 0.0f));
    MoveOf(runner).StopMove();  // the body alone, under gravity
    runner.GetTransform().Owner().GetComponent<engine::physics::RigidBody>()->SetUseGravity(true);
    Engine().RunFrames(20);
    engine::Transform& deck = *platform.GetTransform().Children().front();
    ASSERT_EQ(runner.GetTransform().Parent(), &deck)
        << "riding; at " << runner.GetTransform().Position().y << " " << ::testing::PrintToString(Errors());
    // Moves the platform's root, not the deck. The runner follows because it is parented to the
    // deck, a child of that root.
    platform.GetTransform().SetPosition(Vector3(0.0f, -0.5f, 1.0f));
    Engine().RunFrames(2);
    EXPECT_NEAR(runner.GetTransform().Position().z, 1.0f, 0.05f) << "carried along";
    // Gravity goes off before the lift, so the runner can't fall back onto the deck while the
    // frames that end the contact run.
    runner.GetTransform().Owner().GetComponent<engine::physics::RigidBody>()->SetUseGravity(false);
    runner.GetTransform().SetPosition(Vector3(0.0f, 5.0f, 1.0f));
    Engine().RunFrames(3);
    EXPECT_EQ(runner.GetTransform().Parent(), nullptr) << "a scene root again";
}

// The decks have forwarders but no colliders, so physics reports nothing and the test calls the
// collision methods itself. That fixes the order of a runner stepping across: enter A, enter B,
// leave A, leave B.
TEST_F(Track, LeavingAPlatformDoesNotDropARunnerAnotherPlatformCarries) {
    std::vector<MovingPlatform*> platforms;
    for (const char* name : {"A", "B"}) {
        platforms.push_back(&LoadTrackObject<MovingPlatform>(
            std::string(R"({"objects":[{"name":")") + name +
            R"(","components":[{"type":"Animator","id":"anim","fields":{"Controller":")" + ControllerName + R"("}},
            {"type":"MovingPlatform","fields":{"_configId":"lift","_animator":"anim","_colliderHelper":"deck-helper"}}],
            "children":[{"id":"deck","name":"Deck","components":[{"type":"ColliderHelper","id":"deck-helper"}]}]}]})"));
    }
    BotStickmanController& runner = MakeRunner(Vector3(0.0f));
    auto& collider = *runner.GetTransform().Owner().GetComponent<engine::physics::Collider>();
    const engine::physics::Collision touch(collider, {});
    platforms[0]->OnCollisionEnter(touch);
    platforms[1]->OnCollisionEnter(touch);
    // By now the runner's parent is B's deck. A may release a runner only while its own deck is
    // the parent, or this exit would drop the runner from B.
    platforms[0]->OnCollisionExit(touch);
    EXPECT_EQ(runner.GetTransform().Parent(), platforms[1]->GetTransform().Children().front());
    platforms[1]->OnCollisionExit(touch);
    EXPECT_EQ(runner.GetTransform().Parent(), nullptr);
}

TEST_F(Track, EachRunnerCrossingTheFinishTakesTheNextPlaceAndTheParticlePlays) {
    auto& finish = LoadTrackObject<Finish>(R"({"objects":[{"name":"Finish","components":[
        {"type":"Finish","fields":{"_colliderHelper":"line-helper","_finishParticle":"burst"}},
        {"type":"ParticleEffect","id":"burst"}],"children":[)" +
                                           TriggerBox("line", 3.0f) + "]}]}");
    auto& burst = *finish.GetTransform().Owner().GetComponent<engine::anim::ParticleEffect>();
    PlaceController places;
    BotStickmanController& first = MakeRunner(Vector3(0.0f, 0.0f, -1.0f), &places);
    BotStickmanController& second = MakeRunner(Vector3(-3.0f, 0.0f, 1.0f), &places);
    // The lanes at z = -1 and 1 keep the runners apart, and the first starts 3 units ahead, so it
    // reaches the line at x = 3 earlier. Both draw their places from one controller, which is why
    // the second gets Second.
    MoveOf(first).MoveTo(Vector3(6.0f, 0.0f, -1.0f));
    MoveOf(second).MoveTo(Vector3(6.0f, 0.0f, 1.0f));
    Engine().RunUntil([&] { return first.Place() != Place::NotFinished; }, 1000);
    EXPECT_EQ(first.Place(), Place::First);
    EXPECT_EQ(second.Place(), Place::NotFinished);
    EXPECT_TRUE(burst.IsEmitting());
    // Stopped by hand, so that emitting again can only come from the second crossing.
    burst.Stop();
    Engine().RunUntil([&] { return second.Place() != Place::NotFinished; }, 1000);
    EXPECT_EQ(second.Place(), Place::Second);
    EXPECT_TRUE(burst.IsEmitting()) << "played again";
    EXPECT_LT(first.GetTransform().Position().x, 4.0f) << "input off at the finish: the runner stops";
}

TEST_F(Track, ATrackObjectWithoutARecordFailsAtItsFirstUse) {
    struct Case {
        const char* name;
        std::string components;
    };
    // The obstacle has no animator here. With one, as in the first test, the record's speed is on
    // the Animator right after injection. Without it the missing record shows at the first
    // contact, as it does for the puddle and the heart.
    const Case cases[] = {
        {"obstacle", R"(,{"type":"Obstacle","fields":{"_configId":"none","_colliderHelpers":["box-helper"]}})"},
        {"puddle", R"(,{"type":"Puddle","fields":{"_configId":"none","_colliderHelpers":"box-helper"}})"},
        {"heart", R"(,{"type":"Heart","fields":{"_configId":"none","_colliderHelper":"box-helper"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ConsoleCapture log;
        const auto roots = Load(R"({"objects":[)" + TriggerBox("box", 2.0f, c.components) + "]}");
        auto* object = roots.front()->GetComponent<TrackObject>();
        ASSERT_NO_THROW(object->Inject(Scope(), nullptr)) << "injection reads the record only";
        BotStickmanController& runner = MakeRunner(Vector3(0.0f));
        WalkTo(runner, 4.0f);
        const auto errors = log.Of(engine::LogType::Exception);
        ASSERT_FALSE(errors.empty()) << ::testing::PrintToString(log.Messages());
        // The message has to carry the id that was not found, so that the log leads to the wrong
        // `_configId`.
        for (const std::string& error : errors) EXPECT_NE(error.find("'none'"), std::string::npos) << error;
        EXPECT_EQ(runner.Health(), 3);
        Engine().GetWorld().Destroy(*roots.front());
        Engine().GetWorld().Destroy(runner.GetTransform().Owner());
        Step();
    }
    // A moving platform reads its record at injection.
    const auto roots =
        Load(R"({"objects":[{"name":"Lift","components":[{"type":"Animator","id":"anim","fields":{"Controller":")" +
             std::string(ControllerName) +
             R"("}},{"type":"MovingPlatform","fields":{"_configId":"none","_animator":"anim"}}]}]})");
    // No contact is needed here: the platform fails inside Inject, and the exception reaches the
    // caller instead of the log.
    EXPECT_THROW(roots.front()->GetComponent<MovingPlatform>()->Inject(Scope(), nullptr),
                 util::InvalidOperationException);
}

TEST_F(Track, AForwarderRaisesEachContactCallAsItsOwnEventWithTheEnginesArgument) {
    const auto roots = Load(R"({"objects":[)" + TriggerBox("gate", 2.0f) + R"(,
        {"id":"floor","name":"Floor","position":[0,-1.5,0],"components":[{"type":"BoxCollider","fields":{"Size":[20,1,20]}},
            {"type":"ColliderHelper","fields":{"_owner":"floor"}}]}]})");
    auto& gate = *roots[0]->GetComponent<ColliderHelper>();
    auto& floor = *roots[1]->GetComponent<ColliderHelper>();
    EXPECT_EQ(gate.Owner(), roots[0]);
    std::vector<std::string> calls;
    const auto note = [&](const char* call) {
        // The returned handler outlives this call, so it copies the `call` pointer, which points
        // to a string literal, and refers to `calls`, which lives to the end of the test.
        return [&calls, call](engine::physics::Collider& other) {
            calls.push_back(call + other.GetTransform().Owner().Name());
        };
    };
    const auto noteCollision = [&](const char* call) {
        return [&calls, call](const engine::physics::Collision& c) { calls.push_back(call + c.OtherObject().Name()); };
    };
    gate.OnTriggerEnterEvent.Subscribe(note("TriggerEnter:"));
    gate.OnTriggerStayEvent.Subscribe(note("TriggerStay:"));
    gate.OnTriggerExitEvent.Subscribe(note("TriggerExit:"));
    floor.OnCollisionEnterEvent.Subscribe(noteCollision("CollisionEnter:"));
    floor.OnCollisionStayEvent.Subscribe(noteCollision("CollisionStay:"));
    floor.OnCollisionExitEvent.Subscribe(noteCollision("CollisionExit:"));
    // A failing handler is logged; the physics step and later calls go on.
    floor.OnCollisionEnterEvent.Subscribe(
        [](const engine::physics::Collision&) { throw std::runtime_error("slippery"); });

    BotStickmanController& runner = MakeRunner(Vector3(0.0f));
    MoveOf(runner).StopMove();
    runner.GetTransform().Owner().GetComponent<engine::physics::RigidBody>()->SetUseGravity(true);
    Engine().RunFrames(30);  // lands on the floor
    runner.GetTransform().Owner().GetComponent<engine::physics::RigidBody>()->SetUseGravity(false);
    // The floor reaches from x = -10 to 10, so the runner stays on it all the way, while it enters
    // and leaves the gate's box at 1.5 to 2.5.
    WalkTo(runner, 5.0f);
    runner.GetTransform().SetPosition(Vector3(5.0f, 4.0f, 0.0f));  // off the floor
    Engine().RunFrames(3);

    const auto count = [&](const std::string& call) { return std::count(calls.begin(), calls.end(), call); };
    for (const char* once :
         {"TriggerEnter:Runner", "TriggerExit:Runner", "CollisionEnter:Runner", "CollisionExit:Runner"}) {
        EXPECT_EQ(count(once), 1) << once;
    }
    // Stay calls repeat for as long as the contact lasts, so their number depends on the walking
    // time and has just a lower bound.
    EXPECT_GT(count("TriggerStay:Runner"), 3);
    EXPECT_GT(count("CollisionStay:Runner"), 10);
    const auto first = [&](const std::string& call) {
        // A call that is missing gives calls.size(), which is larger than the index of a recorded
        // one. The exact counts above already ensure that both enter and exit were recorded.
        return std::find(calls.begin(), calls.end(), call) - calls.begin();
    };
    EXPECT_LT(first("TriggerEnter:Runner"), first("TriggerStay:Runner"));
    EXPECT_LT(first("TriggerStay:Runner"), first("TriggerExit:Runner"));
    // One entry means the throwing handler ran once, in step with the single CollisionEnter.
    ASSERT_EQ(Errors().size(), 1u) << ::testing::PrintToString(Errors());
    EXPECT_NE(Errors().front().find("slippery"), std::string::npos);
}

}  // namespace
}  // namespace gameplay::testing
