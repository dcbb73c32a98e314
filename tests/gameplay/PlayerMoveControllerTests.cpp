/*
 * Drives the player's movement on the engine's own frame loop and reads back what a scene would
 * show: transforms, animator flags, the camera constraint's sources and the joystick's visibility.
 * `PlayerRace` builds that scene, and its order matters: component types are registered before
 * JSON is loaded, components are exported before they are injected, and the ground exists before
 * the player. Input enters through `SetDirectValue` on the joystick, then frames run, then the
 * result is read. The `DragListener` test needs none of this and calls the handlers directly from
 * a table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "MovementTestSupport.h"
#include "composition/ObjectsFactory.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/PositionConstraint.h"
#include "engine/core/LoadContext.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/UiComponents.h"
#include "gameplay/CameraController.h"
#include "gameplay/DragListener.h"
#include "gameplay/MovementComponents.h"
#include "gameplay/PlayerMoveController.h"
#include "gameplay/UserInputController.h"

namespace gameplay::testing {
namespace {

using engine::Vector2;
using engine::Vector3;

/// The race scene's input and camera rig, and the player's runner template.
const char* const InputAndCameraScene = R"({"objects":[
  {"name":"Canvas","components":[{"type":"Canvas"}],"children":[
    {"id":"zone","name":"Zone","components":[
      {"type":"RectTransform","fields":{"AnchorMin":[0,0],"AnchorMax":[1,0.5]}},
      {"type":"FloatingJoystick","id":"stick","fields":{"Background":"background","Handle":"handle","Release":"ReturnToRest"}}],
     "children":[{"id":"background","name":"Background","components":[{"type":"RectTransform","fields":{"SizeDelta":[300,300]}}],
       "children":[{"id":"handle","name":"Handle","components":[{"type":"RectTransform","fields":{"SizeDelta":[120,120]}}]}]}]},
    {"name":"Input","components":[{"type":"UserInputController","fields":{"_joystick":"stick"}}]}]},
  {"name":"CameraRig","components":[{"type":"PositionConstraint","id":"constraint"},
    {"type":"CameraController","fields":{"_positionConstraint":"constraint"}}]}]})";

// Written to disk as `templates/Player.json` and loaded by the name "Player". The `_animator`
// field refers to the component with the id "animator", so the two have to change together. With
// rotation frozen on all three axes, contacts cannot tip the capsule over.
const char* const PlayerTemplate = R"({"objects":[{"name":"Player","components":[
  {"type":"CapsuleCollider"},{"type":"RigidBody","fields":{"FreezeRotation":{"X":true,"Y":true,"Z":true}}},
  {"type":"Animator","id":"animator","fields":{"Controller":"anim/Runner"}},
  {"type":"PlayerMoveController","fields":{"_animator":"animator"}}]}]})";

/// A `MovementRig` with the input and camera scene loaded, its marked components exported and
/// injected, and the player built from its template by the objects factory on a ground of
/// `groundSize`, with the camera attached to it.
struct PlayerRace {
    // `id` selects the runner whose data is injected into the player. The default ground leaves
    // plenty of room to run, while the falling tests pass a 2 by 2 ground so that the runner soon
    // reaches an edge.
    explicit PlayerRace(const std::string& id = "runner", const Vector3& groundSize = {20.0f, 1.0f, 20.0f}) {
        // The types have to be known before the loader meets their names in the scene and template
        // JSON.
        engine::physics::RegisterPhysicsComponents();
        engine::anim::RegisterAnimComponents();
        engine::ui::RegisterUiComponents();
        engine::render::RegisterRenderComponents();
        RegisterMovementComponents();
        rig.WriteAsset("templates/Player.json", PlayerTemplate);

        engine::SceneLoader loader(rig.Engine().GetWorld());
        // Gathered over both root objects, so that injection starts only after everything has been
        // exported. A component of the first root can then receive one that belongs to the second.
        std::vector<engine::Component*> components;
        for (engine::GameObject* root : loader.LoadObjects(engine::Json::parse(InputAndCameraScene), "race")) {
            for (auto* component : root->GetComponentsInChildren<engine::Component>()) {
                composition::ObjectsFactory::AddToContainer(*component, *rig.Scene().Parent(), rig.Scene());
                components.push_back(component);
            }
        }
        composition::ObjectsFactory::InjectByRank(components, rig.Scene());
        input = &rig.Scene().Locate<UserInputController>();
        camera = &rig.Scene().Locate<CameraController>();
        stick = input->Joystick();

        // The ground comes before the player, which starts at height 1 and would otherwise have
        // nothing to land on.
        rig.Ground(Vector3(0.0f), groundSize);
        composition::ObjectsFactory factory(*rig.Scene().Parent(), rig.Scene());
        // The creation callback hands out a pointer to this local, so that pointer is good only
        // until the constructor returns.
        const composition::IdExtraData data(id);
        player = factory.CreateNewSceneObjectInstance<PlayerMoveController>(
            engine::TemplateRef{"Player", engine::Resources::Current().LoadTemplate("Player")},
            Vector3(0.0f, 1.0f, 0.0f), engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f), nullptr,
            [&](engine::Component&) { return &data; });
        camera->Attach(player->GetTransform());
        rig.RunSeconds(0.2);  // settles on the ground
    }

    /// The transform the camera follows, null when it follows none.
    engine::Transform* Followed() const {
        // Looks at the first source only. A source attached twice would go unnoticed here, which
        // is why the tests also check `SourceCount`.
        const auto& sources = camera->PositionConstraint()->Sources;
        return sources.empty() ? nullptr : sources.front().Source;
    }

    // The pointers below refer to objects in this rig's world and are valid only as long as the
    // rig is.
    MovementRig rig;
    UserInputController* input = nullptr;
    CameraController* camera = nullptr;
    engine::ui::FloatingJoystick* stick = nullptr;
    PlayerMoveController* player = nullptr;
};

TEST(PlayerMoveController, TheJoystickSetsATargetOneDeflectionAheadOnTheGroundPlane) {
    struct Case {
        const char* name;
        const char* id;
        Vector2 stick;
        Vector3 step;  ///< covered in one physics step
        bool running;
    };
    // The runner covers 0.1 per step, so the slant (-0.6, 0.8), whose length is 1, gives (-0.06,
    // 0.08). The sprinter could go further than 0.5 in a step, but its target is only 0.5 ahead,
    // so it stops there.
    const std::vector<Case> cases = {
        {"released: stands", "runner", {0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false},
        {"full right: a step along +x", "runner", {1.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, true},
        {"full up: a step along +z", "runner", {0.0f, 1.0f}, {0.0f, 0.0f, 0.1f}, true},
        {"full slant: a step along it", "runner", {-0.6f, 0.8f}, {-0.06f, 0.0f, 0.08f}, true},
        {"a fast runner is held to the deflection", "sprinter", {0.5f, 0.0f}, {0.5f, 0.0f, 0.0f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRace race(c.id);
        // Taken after the player has settled, so the released case can demand exactly the same
        // rotation later.
        const engine::Quaternion facing = race.player->GetTransform().Rotation();
        race.stick->SetDirectValue(c.stick);
        const Vector3 start = race.player->GetTransform().Position();
        // The distances in the table hold only if this single frame carries a single physics step.
        race.rig.Engine().RunFrame();
        const Vector3 moved = race.player->GetTransform().Position() - start;
        EXPECT_NEAR(moved.x, c.step.x, 2e-3f);
        EXPECT_NEAR(moved.z, c.step.z, 2e-3f);
        EXPECT_NEAR(moved.y, 0.0f, 1e-2f);
        // The target leads by the whole deflection, however little of it the step covers: at full
        // right it is 1 ahead although the runner moved 0.1.
        const Vector3 ahead = race.player->TargetPosition() - race.player->ActualPosition();
        EXPECT_NEAR(glm::length(ahead - Vector3(race.stick->Horizontal(), 0.0f, race.stick->Vertical())), 0.0f, 1e-5f);
        EXPECT_EQ(race.player->Animator()->GetBool("Run"), c.running);
        if (!c.running) {
            EXPECT_EQ(race.player->GetTransform().Rotation(), facing) << "no turn";
        }
    }
}

TEST(PlayerMoveController, AFallHidesTheJoystickAndDetachesTheCameraUntilTheRespawn) {
    PlayerRace race("runner", Vector3(2.0f, 1.0f, 2.0f));
    PlayerMoveController& player = *race.player;
    engine::GameObject& rig = race.camera->Owner();
    ASSERT_EQ(race.Followed(), &player.GetTransform());
    race.stick->SetDirectValue(Vector2(1.0f, 0.0f));  // runs off the ledge

    // The controller disabling itself marks the fall. The limit turns a runner that never falls
    // into a failed assertion instead of an endless run.
    ASSERT_TRUE(race.rig.Engine().RunUntil([&] { return !player.Enabled(); }, 200));
    EXPECT_TRUE(player.Animator()->IsTriggerSet("Falling"));
    EXPECT_EQ(race.Followed(), nullptr) << "the camera stops following";
    EXPECT_FALSE(race.stick->Owner().ActiveSelf()) << "the joystick is hidden";
    EXPECT_EQ(race.stick->Direction(), Vector2(0.0f)) << "and its input reset";
    const Vector3 rigAtFall = rig.GetTransform().Position();
    race.rig.RunSeconds(0.5);
    // Exact equality is intended: with no source left, nothing may move the rig even slightly.
    EXPECT_EQ(rig.GetTransform().Position(), rigAtFall) << "the rig stays while the player drops";
    EXPECT_LT(player.GetTransform().Position().y, 0.0f);

    // 1.05 s after the fall in total. At 0.5 s the player was still below the ground, so the
    // respawn has to come between the two moments.
    race.rig.RunSeconds(0.55);  // past the respawn delay
    EXPECT_EQ(race.Followed(), &player.GetTransform()) << "followed again";
    // Attaching again on respawn must restore one source, not add another beside a leftover.
    EXPECT_EQ(race.camera->PositionConstraint()->SourceCount(), 1u);
    EXPECT_TRUE(race.stick->Owner().ActiveSelf());
    EXPECT_TRUE(player.Enabled());
    EXPECT_TRUE(player.Animator()->GetBool("Blinking"));
    race.rig.RunSeconds(0.2);
    EXPECT_NEAR(glm::length(player.GetTransform().Position() - player.StartPosition()), 0.0f, 0.02f)
        << "stands at the start: the released joystick heads nowhere";
    EXPECT_NEAR(glm::length(rig.GetTransform().Position() - player.GetTransform().Position()), 0.0f, 1e-4f);
    EXPECT_TRUE(race.rig.Log().lines.empty());
}

TEST(PlayerMoveController, TurningInputOffStopsTheRunnerAndHidesTheJoystickUntilTurnedOn) {
    PlayerRace race;
    PlayerMoveController& player = *race.player;
    race.stick->SetDirectValue(Vector2(1.0f, 0.0f));
    race.rig.RunSeconds(0.2);
    player.TurnOffInput();
    EXPECT_FALSE(player.Enabled());
    EXPECT_FALSE(player.Animator()->GetBool("Run"));
    EXPECT_FALSE(race.stick->Owner().ActiveSelf());
    // Read right after the input is turned off, so the check below also limits how far the runner
    // may slide on.
    const Vector3 stoppedAt = player.GetTransform().Position();
    race.stick->SetDirectValue(Vector2(0.0f, 1.0f));  // ignored while hidden
    race.rig.RunSeconds(0.5);
    EXPECT_NEAR(glm::length(player.GetTransform().Position() - stoppedAt), 0.0f, 0.02f);

    player.TurnOnInput();
    EXPECT_TRUE(player.Enabled());
    EXPECT_TRUE(race.stick->Owner().ActiveSelf());
    // The deflection has to be given again, since the one set while the joystick was hidden was
    // dropped.
    race.stick->SetDirectValue(Vector2(0.0f, 1.0f));
    race.rig.RunSeconds(0.2);
    // At 0.1 per step, half a unit takes at least five steps, so a single stray step cannot
    // satisfy this.
    EXPECT_GT(player.GetTransform().Position().z, stoppedAt.z + 0.5f) << "steered again";
}

TEST(PlayerMoveController, AFallAfterARespawnWithoutAFallStillDetachesTheCamera) {
    PlayerRace race("runner", Vector3(2.0f, 1.0f, 2.0f));
    PlayerMoveController& player = *race.player;
    player.Respawn();  // as when the runner is beaten: no fall, the camera still follows
    // The respawn attaches a camera that is already attached. If that added a second source, a
    // later detach could remove one and leave the camera following the falling runner.
    EXPECT_EQ(race.camera->PositionConstraint()->SourceCount(), 1u);
    race.stick->SetDirectValue(Vector2(1.0f, 0.0f));
    ASSERT_TRUE(race.rig.Engine().RunUntil([&] { return !player.Enabled(); }, 200));
    EXPECT_EQ(race.Followed(), nullptr) << "the camera stops following the falling runner";
}

TEST(DragListener, ForwardsDragsOrPointerPressesByItsSetting) {
    struct Case {
        bool force;
        void (DragListener::*call)(const engine::ui::PointerEvent&);
        const char* raised;  ///< empty for none
    };
    // `OnDrag` raises "under" with either setting. The flag decides which pair raises "start" and
    // "stop": begin and end drag when false, pointer down and up when true. The other pair stays
    // silent, so one gesture does not start twice.
    const std::vector<Case> cases = {
        {false, &DragListener::OnDrag, "under"},      {true, &DragListener::OnDrag, "under"},
        {false, &DragListener::OnBeginDrag, "start"}, {true, &DragListener::OnBeginDrag, ""},
        {false, &DragListener::OnEndDrag, "stop"},    {true, &DragListener::OnEndDrag, ""},
        {false, &DragListener::OnPointerDown, ""},    {true, &DragListener::OnPointerDown, "start"},
        {false, &DragListener::OnPointerUp, ""},      {true, &DragListener::OnPointerUp, "stop"},
    };
    engine::Engine engine;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("case " + std::to_string(i));
        // Each case gets a new listener, so no subscription is carried over from the case before.
        auto& listener = engine.GetWorld().CreateObject("drag").AddComponent<DragListener>();
        listener._ForcePointerDownDragStart = c.force;
        std::vector<std::string> raised;
        // Builds a handler that records its event's name with the x position cut to an integer,
        // for example "start@42". It holds `raised` by reference, so the events may be raised only
        // within this iteration.
        const auto note = [&raised](const char* name) {
            return [&raised, name](Vector2 position) {
                raised.push_back(name + std::string("@") + std::to_string(int(position.x)));
            };
        };
        listener.OnPointerUnderGraphic.Subscribe(note("under"));
        listener.OnStartDragGraphic.Subscribe(note("start"));
        listener.OnStopDragGraphic.Subscribe(note("stop"));
        engine::ui::PointerEvent event;
        event.Position = Vector2(42.0f, 7.0f);
        (listener.*c.call)(event);
        // An empty name starts with the terminating zero, which reads as false and gives an empty
        // list: nothing may be raised.
        const std::vector<std::string> expected =
            *c.raised ? std::vector<std::string>{std::string(c.raised) + "@42"} : std::vector<std::string>{};
        EXPECT_EQ(raised, expected);
    }
}

}  // namespace
}  // namespace gameplay::testing
