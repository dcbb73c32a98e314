// The runner templates the race creates, as the game ships them: built through the object
// factory with the game's components and its built-in configuration.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/StartupComponents.h"
#include "composition/CancelationTokensHolder.h"
#include "composition/Container.h"
#include "composition/ObjectsFactory.h"
#include "config/RemoteConfigsService.h"
#include "engine/anim/Animator.h"
#include "engine/anim/LookAtConstraint.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "engine/storage/PreferenceStore.h"
#include "gameplay/BotMoveController.h"
#include "gameplay/BotStickmanController.h"
#include "gameplay/CameraController.h"
#include "gameplay/ColliderHelper.h"
#include "gameplay/PlaceController.h"
#include "gameplay/PlayerMoveController.h"
#include "gameplay/PlayerStickmanController.h"
#include "gameplay/StickmanTag.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace app {
namespace {

using engine::Vector3;

// The order must match the values of `config::StickmanColor`: `CheckRunner` indexes this list with
// a colour, and the bots' test casts an index back. Value 2, for instance, has to be the colour
// shown by the group "Purple".
const std::vector<std::string> Colours = {"Pink", "Blue", "Purple", "Orange", "Green"};

/// The game's assets and components, its built-in configuration, a scene scope with a camera
/// rig, a floor whose top is at y = 0, and the object factory of that scope.
class RunnerTemplates : public ::testing::Test {
protected:
    // The order of the steps matters. Components are registered before the rig is loaded, because
    // the scene data names them by type. The root container is configured before its child scope
    // is created, and the camera controller can be exported to that scope only once the rig
    // exists.
    RunnerTemplates() {
        RegisterAllComponents();
        const engine::ApplicationUpdatedService updated("1.0.0");
        // The configuration service is handed over to the container, while the token holder is
        // exported by reference and stays a member of the fixture. It is declared before `_root`,
        // so it outlives the container.
        _root.Configure([&](composition::RegistrationBlock& block) {
            block.ExportInstance<config::RemoteConfigsService>(std::make_unique<config::RemoteConfigsService>(updated));
            block.ExportInstance<composition::CancelationTokensHolder>(_tokens);
        });
        _tokens.CreateSceneToken();
        _scene = _root.CreateChildScope("Game");
        // The controller's fields name other components by their `id`: "camera" is the camera on
        // the first child and "hit" the particle effect on the second.
        const auto rig = engine::SceneLoader(_engine.GetWorld())
                             .LoadObjects(engine::Json::parse(R"({"objects":[{"name":"CameraRig","components":[
            {"type":"CameraController","fields":{"_sceneCamera":"camera","_heartParticle":"hit"}}],"children":[
            {"name":"SceneCamera","position":[0,6,-10],"components":[{"type":"Camera","id":"camera"}]},
            {"name":"HeartParticle","components":[{"type":"ParticleEffect","id":"hit"}]}]}]})"),
                                          "scenes/Test");
        _camera = rig.front()->GetComponent<gameplay::CameraController>();
        _scene->Configure(
            [&](composition::RegistrationBlock& block) { block.ExportInstance<gameplay::CameraController>(*_camera); });
        engine::GameObject& floor = _engine.GetWorld().CreateObject("Floor");
        // The box is 1 high and centred at y = -0.5, so it spans -1 to 0. It reaches 20 from the
        // origin along x and z, and runners have to stay within that to be held up.
        floor.GetTransform().SetPosition(Vector3(0.0f, -0.5f, 0.0f));
        floor.AddComponent<engine::physics::BoxCollider>().SetSize(Vector3(40.0f, 1.0f, 40.0f));
    }
    // The destructor's body runs before any member is destroyed, so the scene token is cancelled
    // while the engine, the containers and the runners still exist.
    ~RunnerTemplates() override { _tokens.SceneTokenCancel(); }

    /// The template `name` created at `feet` through the factory, with `data` for every runner
    /// component (the movement one gets `moveData`).
    engine::GameObject& Create(const std::string& name, const Vector3& feet, const composition::IExtraData& data,
                               const composition::IExtraData& moveData) {
        composition::ObjectsFactory factory(_root, *_scene);
        return factory.CreateNewSceneObjectInstance(
            engine::TemplateRef{name, _resources.LoadTemplate(name)}, feet, engine::Quaternion(1.0f, 0.0f, 0.0f, 0.0f), nullptr,
            [&](engine::Component& component) -> const composition::IExtraData* {
                // The casts are to the base classes, so one callback serves both the player's and
                // the bots' components. Null means that a component gets no extra data. The
                // callback returns addresses of the caller's objects, which must live until the
                // creation returns.
                if (dynamic_cast<gameplay::BaseMoveController*>(&component)) return &moveData;
                if (dynamic_cast<gameplay::BaseStickmanController*>(&component)) return &data;
                return nullptr;
            });
    }

    /// The shown colour group and mask of a runner ("Pink/NoMask"); "" while none is shown.
    static std::string Look(engine::GameObject& runner) {
        // A runner showing the group "Pink" with its child "NoMask" gives "Pink/NoMask"; a second
        // active mask would add another "/" and its name.
        std::string look;
        for (const std::string& colour : Colours) {
            engine::Transform* group = runner.GetTransform().Find(colour);
            // This text contains no "/", so the callers' checks fail on it and print which group
            // is missing.
            if (!group) return "no group " + colour;
            if (!group->Owner().ActiveSelf()) continue;
            look += colour;
            for (engine::Transform* mask : group->Children()) {
                if (mask->Owner().ActiveSelf()) look += "/" + mask->Owner().Name();
            }
        }
        return look;
    }

    /// Checks what every runner template must do: the look of record `record` shows, the runner
    /// settles with its root at the feet, runs to a target and animates it, its capsule's
    /// contacts lead to its components, and its death switches the contacts off.
    void CheckRunner(engine::GameObject& runner, const config::StickmanConfig& record) {
        // Comparing with an empty list, rather than checking for emptiness, makes a failure print
        // the messages themselves.
        EXPECT_EQ(Log().Of(engine::LogType::Exception), std::vector<std::string>{});
        EXPECT_EQ(Log().Of(engine::LogType::Error), std::vector<std::string>{});
        // The colour must be one of the five: `Random` has no entry in the list, so the caller
        // replaces it by the colour shown.
        const std::string colour = Colours[static_cast<int>(record.Color)];
        // `rfind` from position 0 can match only at the start, so this is a prefix test. The "/"
        // after the colour also requires a mask to be shown.
        EXPECT_EQ(Look(runner).rfind(colour + "/", 0), 0u) << Look(runner);

        auto* move = runner.GetComponent<gameplay::BaseMoveController>();
        // A failed `ASSERT` leaves only this method; the calling test carries on with its next
        // line.
        ASSERT_NE(move, nullptr);
        ASSERT_NE(move->Rigidbody(), nullptr);
        ASSERT_NE(move->Animator(), nullptr);
        EXPECT_EQ(move->Animator(), runner.GetComponent<engine::anim::Animator>());
        _engine.RunFrames(30);
        EXPECT_NEAR(runner.GetTransform().Position().y, 0.0f, 0.05f)
            << "the root stands at the feet, where the levels' waypoints are";

        // Measured from where the runner has settled, so the same check works for bots created at
        // different z positions.
        const Vector3 target = runner.GetTransform().Position() + Vector3(3.0f, 0.0f, 0.0f);
        move->MoveTo(target);
        // The flag is read early, while the runner is still on its way.
        _engine.RunFrames(3);
        EXPECT_TRUE(move->Animator()->GetBool("Run"));
        // With the 3 frames above this makes 123 for a distance of 3, so a runner averaging less
        // than about 0.024 per frame would not arrive in time.
        _engine.RunFrames(120);
        EXPECT_NEAR(runner.GetTransform().Position().x, target.x, 0.01f);
        EXPECT_NEAR(runner.GetTransform().Position().z, target.z, 0.01f);
        EXPECT_NEAR(runner.GetTransform().Position().y, 0.0f, 0.05f);

        // The capsule may sit on a child object, so the lookups below must lead from the collider
        // to the components on the runner's root, as code handling a contact has to do.
        auto* capsule = runner.GetComponentInChildren<engine::physics::CapsuleCollider>();
        ASSERT_NE(capsule, nullptr);
        EXPECT_EQ(capsule->AttachedRigidBody(), move->Rigidbody());
        auto* stickman = runner.GetComponent<gameplay::BaseStickmanController>();
        EXPECT_EQ(gameplay::FindRunnerComponent<gameplay::BaseStickmanController>(*capsule), stickman);
        EXPECT_EQ(gameplay::FindRunnerComponent<gameplay::BaseMoveController>(*capsule), move);

        // Death is final for this runner, so it has to be the last step; callers check what else
        // goes with it after this method returns.
        stickman->Death();
        EXPECT_FALSE(capsule->InPhysics()) << "a dead runner touches nothing";
        EXPECT_TRUE(runner.ActiveSelf()) << "but stays to play its death";
        // No frame runs after the death, so the trigger may still be waiting to be used; the
        // state's name covers an animator that has already moved on.
        EXPECT_TRUE(move->Animator()->IsTriggerSet("Death") || move->Animator()->CurrentStateName() == "Death");
    }

    testsupport::ConsoleCapture& Log() { return _log; }

    // The members depend on those above them: the store's file lies in the folder, and each scope
    // refers to the object declared just before it. Destruction runs in reverse, so a scope ends
    // before its object.
    testsupport::TempFolder _folder{"ovandrel-runners"};
    engine::PreferenceStore _store{_folder.Path() / engine::PreferenceStore::FileName};
    engine::PreferenceStore::Scope _storeScope{_store};
    engine::Resources _resources{OVANDREL_ASSETS_DIR};
    engine::Resources::Scope _resourcesScope{_resources};
    // Every frame lasts exactly one fixed step, which makes the frame counts in the checks
    // repeatable on any machine.
    engine::Engine _engine{{.FrameTime = engine::Engine::FixedStep}};
    tasks::CancellationTokenSource _global;
    composition::CancelationTokensHolder _tokens{_global.Token()};
    composition::Container _root;
    // Declared after `_root`, so the child scope is destroyed before its parent.
    std::unique_ptr<composition::Container> _scene;
    gameplay::CameraController* _camera = nullptr;
    gameplay::PlaceController _places;
    // As the last member it is constructed after all the others and destroyed before them.
    testsupport::ConsoleCapture _log;
};

TEST_F(RunnerTemplates, ThePlayersRunnerHasItsBodyLookControllersAndCrown) {
    const auto& configs = _root.Locate<config::RemoteConfigsService>();
    const config::StickmanConfig* record = configs.StickmansCollectionConfig->GetById("Player");
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->Prefab, "PlayerStickman");
    const gameplay::BaseStickmanController::ExtraData data(*record->Id, &_places);
    const composition::IdExtraData moveData(*record->Id);
    engine::GameObject& runner = Create(*record->Prefab, Vector3(0.0f), data, moveData);

    ASSERT_NE(runner.GetComponent<gameplay::PlayerMoveController>(), nullptr);
    auto* player = runner.GetComponent<gameplay::PlayerStickmanController>();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(player->CrownParticle(), nullptr);
    // The runner was created with its feet at y = 0, so this world height is also the height above
    // its feet.
    EXPECT_GT(player->CrownParticle()->GetTransform().Position().y, 1.9f) << "above the head";
    EXPECT_TRUE(player->CrownParticle()->Owner().ActiveInHierarchy());
    // The crown is checked for being active before this call and for being inactive after it,
    // because the call ends with the runner's death.
    CheckRunner(runner, *record);
    EXPECT_FALSE(player->CrownParticle()->Owner().ActiveSelf()) << "the crown goes with a death";
}

TEST_F(RunnerTemplates, EveryBotsRunnerHasItsBodyLookControllersAndANameTagFacingTheCamera) {
    const auto& configs = _root.Locate<config::RemoteConfigsService>();
    int bots = 0;
    for (const config::StickmanConfig& record : *configs.StickmansCollectionConfig->Stickmans) {
        if (record.Prefab != "BotStickman") continue;
        SCOPED_TRACE(*record.Id);
        // Counting first puts the first bot at z = 4, the second at z = 8 and so on.
        ++bots;
        const gameplay::BotStickmanController::ExtraData data(*record.Id, &_places, "Tag of " + *record.Id);
        const gameplay::BotMoveController::ExtraData moveData(*record.Id, {});
        engine::GameObject& runner = Create(*record.Prefab, Vector3(0.0f, 0.0f, 4.0f * bots), data, moveData);

        ASSERT_NE(runner.GetComponent<gameplay::BotMoveController>(), nullptr);
        auto* bot = runner.GetComponent<gameplay::BotStickmanController>();
        ASSERT_NE(bot, nullptr);
        gameplay::StickmanTag* tag = bot->StickmanTag();
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->Tag(), "Tag of " + *record.Id);
        EXPECT_TRUE(tag->Owner().ActiveInHierarchy());
        EXPECT_GT(tag->GetTransform().Position().y, 2.0f) << "above the head";
        auto* look = tag->Owner().GetComponent<engine::anim::LookAtConstraint>();
        ASSERT_NE(look, nullptr);
        // Comparing addresses proves that the tag follows this fixture's camera, the one exported
        // to the scene scope, and not merely some camera.
        EXPECT_EQ(look->Source, &_camera->SceneCamera()->GetTransform());
        // A random look is some colour with some mask; a chosen one is that colour.
        if (record.Color == config::StickmanColor::Random) {
            EXPECT_NE(Look(runner).find('/'), std::string::npos) << Look(runner);
            // A copy, because the record is constant and its `Random` cannot index the list. If
            // "Purple/NoMask" is shown, the loop matches index 2 and `shown` carries that colour
            // into `CheckRunner`.
            config::StickmanConfig shown = record;
            for (int colour = 0; colour < 5; ++colour) {
                if (Look(runner).rfind(Colours[colour], 0) == 0) shown.Color = static_cast<config::StickmanColor>(colour);
            }
            CheckRunner(runner, shown);
        } else {
            CheckRunner(runner, record);
        }
        EXPECT_FALSE(tag->Owner().ActiveSelf()) << "the tag goes with a death";
        // The dead bot is removed and a frame is run before the next one is created, so each bot
        // is checked without its predecessors.
        _engine.GetWorld().Destroy(runner);
        _engine.RunFrame();
    }
    // Without a lower bound the test would pass without checking anything if no record named this
    // template.
    EXPECT_GE(bots, 4);
}

}  // namespace
}  // namespace app
