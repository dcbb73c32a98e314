#pragma once

#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "composition/CancelationTokensHolder.h"
#include "composition/Container.h"
#include "config/RemoteConfigsService.h"
#include "engine/anim/AnimComponents.h"
#include "engine/anim/Animator.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoader.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/RenderComponents.h"
#include "engine/storage/PreferenceStore.h"
#include "gameplay/BaseMoveController.h"
#include "gameplay/CameraController.h"
#include "gameplay/ColliderHelper.h"
#include "gameplay/MovementComponents.h"
#include "gameplay/StickmanComponents.h"
#include "gameplay/TrackComponents.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace gameplay::testing {

/// A movement component of the plainest kind: it stands where it was put until told otherwise.
class StandingMove : public BaseMoveController {
public:
    StandingMove() = default;
};

/// A runner record with the given health and look.
inline config::StickmanConfig Runner(std::string id, int health,
                                     config::StickmanColor color = config::StickmanColor::Pink,
                                     config::StickmanMask mask = config::StickmanMask::Apple) {
    config::StickmanConfig record;
    record.Id = std::move(id);
    record.MoveSpeed = 0.1f;
    record.RotationSpeed = 10.0f;
    record.VelocityToDetectFalling = -5.0f;
    record.VelocityToDetectBraking = 0.05f;
    record.RespawnDelayAfterFalling = 1.0f;
    record.RespawnBlinkingDuration = 1.0f;
    record.Health = health;
    record.Color = color;
    record.Mask = mask;
    return record;
}

/// A track-object record.
inline config::ObjectConfig TrackRecord(std::string id, float speed, int damage, int heal, float slowDown,
                                        float slowingDuration) {
    config::ObjectConfig record;
    record.Id = std::move(id);
    record.Speed = speed;
    record.Damage = damage;
    record.Heal = heal;
    record.SlowDownValue = slowDown;
    record.SlowingDownDuration = slowingDuration;
    return record;
}

/// One test's race world: the real engine loop on the simulated clock (one physics step a
/// frame), a resources folder holding the runner's animator controller, a configuration
/// service whose runner and track-object records the test chooses, and a scene scope holding it
/// with the scene's cancellation tokens. Error lines logged after set-up are captured.
class RaceWorld : public ::testing::Test {
protected:
    /// The animator controller of runners, obstacles and platforms: the parameters they set.
    static constexpr const char* ControllerName = "anim/TestRunner";

    RaceWorld() {
        RegisterComponents();
        _folder.Write("texts/anim/TestRunner.json", R"({"parameters":[
            {"name":"Run","type":"Bool"},{"name":"Falling","type":"Trigger"},{"name":"Respawn","type":"Trigger"},
            {"name":"Blinking","type":"Bool"},{"name":"BlinkingType","type":"Int"},{"name":"Win","type":"Trigger"},
            {"name":"Lose","type":"Trigger"},{"name":"Death","type":"Trigger"},{"name":"Speed","type":"Float","default":1}],
            "defaultState":"Idle","states":[{"name":"Idle"}],"transitions":[]})");
        {
            // Without a configuration text the service logs an error and leaves every record null.
            testsupport::ConsoleCapture quiet;
            engine::PreferenceStore store(_folder.Path() / "prefs" / engine::PreferenceStore::FileName);
            engine::PreferenceStore::Scope storeScope(store);
            const engine::ApplicationUpdatedService updated("1.0.0");
            _configs = std::make_unique<config::RemoteConfigsService>(updated);
        }
        _tokens.CreateSceneToken();
        _scope = _root.CreateChildScope("Game");
        _scope->Configure([&](composition::RegistrationBlock& block) {
            block.ExportInstance<config::RemoteConfigsService>(*_configs);
            block.ExportInstance<composition::CancelationTokensHolder>(_tokens);
        });
        _log = std::make_unique<testsupport::ConsoleCapture>();
    }

    static void RegisterComponents() {
        static const bool registered = [] {
            engine::physics::RegisterPhysicsComponents();
            engine::anim::RegisterAnimComponents();
            engine::render::RegisterRenderComponents();
            RegisterStickmanComponents();
            RegisterTrackComponents();
            engine::ComponentRegistry::Global().Register<StandingMove>("StandingMove");
            RegisterMovementComponents();
            return true;
        }();
        (void)registered;
    }

    ~RaceWorld() override { _tokens.SceneTokenCancel(); }

    /// Sets the runner records.
    void SetRunners(std::vector<config::StickmanConfig> records) {
        auto collection = std::make_shared<config::StickmansCollectionConfig>();
        collection->Stickmans = std::move(records);
        _configs->StickmansCollectionConfig = std::move(collection);
    }

    /// Sets the track-object records.
    void SetTrackObjects(std::vector<config::ObjectConfig> records) {
        auto collection = std::make_shared<config::ObjectsCollectionConfig>();
        collection->Objects = std::move(records);
        _configs->ObjectsCollectionConfig = std::move(collection);
    }

    /// A runner's template, as the game's are built: a capsule on an upright body without
    /// gravity (so it stands still wherever it is put), a movement component, a collider
    /// forwarder owned by the runner, an animator and five colour groups of nine inactive mask
    /// children each; `kind` is "PlayerStickmanController" or "BotStickmanController" (a bot
    /// gets a name tag child, the player a crown).
    static engine::Json RunnerTemplate(const std::string& kind) {
        using engine::Json;
        Json skins = Json::array();
        Json children = Json::array();
        for (const char* color : {"Pink", "Blue", "Purple", "Orange", "Green"}) {
            Json masks = Json::array();
            for (int mask = 0; mask < 9; ++mask) {
                masks.push_back({{"name", std::to_string(mask)}, {"active", false}});
            }
            children.push_back({{"id", color}, {"name", color}, {"active", false}, {"children", masks}});
            skins.push_back(color);
        }
        Json fields = {{"_animator", "animator"}, {"_colliderHelper", "helper"}, {"_skins", skins}};
        if (kind == "BotStickmanController") {
            fields["_stickmanTag"] = "tag";
            children.push_back({{"name", "Tag"},
                                {"active", false},
                                {"components",
                                 {{{"type", "StickmanTag"},
                                   {"id", "tag"},
                                   {"fields", {{"_lookAtConstraint", "look"}, {"_tagText", "text"}}}},
                                  {{"type", "LookAtConstraint"}, {"id", "look"}},
                                  {{"type", "TextMesh"}, {"id", "text"}}}}});
        } else {
            fields["_crownParticle"] = "crown";
            children.push_back({{"name", "Crown"}, {"components", {{{"type", "ParticleEffect"}, {"id", "crown"}}}}});
        }
        Json components = {
            {{"type", "CapsuleCollider"}},
            {{"type", "RigidBody"},
             {"fields", {{"UseGravity", false}, {"FreezeRotation", {{"X", true}, {"Y", true}, {"Z", true}}}}}},
            {{"type", "Animator"}, {"id", "animator"}, {"fields", {{"Controller", ControllerName}}}},
            {{"type", "StandingMove"}},
            {{"type", "ColliderHelper"}, {"id", "helper"}, {"fields", {{"_owner", "runner"}}}},
            {{"type", kind}, {"fields", fields}}};
        return {
            {"objects", {{{"id", "runner"}, {"name", "Runner"}, {"components", components}, {"children", children}}}}};
    }

    /// A copy of `templateDocument` at `position`.
    engine::GameObject& Instantiate(const engine::Json& templateDocument, const engine::Vector3& position) {
        return engine::SceneLoader(Engine().GetWorld())
            .Instantiate(templateDocument, "templates/Test", nullptr, position);
    }

    /// The objects of a scene file.
    std::vector<engine::GameObject*> Load(const std::string& json) {
        return engine::SceneLoader(Engine().GetWorld()).LoadObjects(engine::Json::parse(json), "scenes/Test");
    }

    /// Injects the runner's movement component with its record `id`.
    void InjectMove(engine::GameObject& runner, const std::string& id) {
        const composition::IdExtraData data(id);
        runner.GetComponent<BaseMoveController>()->Inject(Scope(), &data);
    }

    /// A camera rig with a scene camera and a hit effect, exported into the scene scope as a
    /// level load does.
    CameraController& AddCameraRig() {
        const auto roots = Load(R"({"objects":[{"name":"CameraRig","position":[0,5,-10],"components":[
            {"type":"CameraController","fields":{"_sceneCamera":"camera","_heartParticle":"hit"}}],"children":[
            {"name":"SceneCamera","components":[{"type":"Camera","id":"camera"}]},
            {"name":"HeartParticle","components":[{"type":"ParticleEffect","id":"hit"}]}]}]})");
        auto& rig = *roots.front()->GetComponent<CameraController>();
        Scope().Configure([&](composition::RegistrationBlock& block) { block.ExportInstance<CameraController>(rig); });
        return rig;
    }

    /// Runs `frames` frames (physics steps).
    void Step(int frames = 1) { Engine().RunFrames(frames); }

    engine::Engine& Engine() { return _engine; }
    composition::Container& Scope() { return *_scope; }
    /// The error and exception lines logged since set-up.
    std::vector<std::string> Errors() const {
        auto lines = _log->Of(engine::LogType::Error);
        for (auto& line : _log->Of(engine::LogType::Exception)) lines.push_back(line);
        return lines;
    }

private:
    testsupport::TempFolder _folder{"ovandrel-race"};
    engine::Resources _resources{_folder.Path()};
    engine::Resources::Scope _resourcesScope{_resources};
    engine::Engine _engine{{.FrameTime = engine::Engine::FixedStep}};
    std::unique_ptr<config::RemoteConfigsService> _configs;
    tasks::CancellationTokenSource _global;
    composition::CancelationTokensHolder _tokens{_global.Token()};
    composition::Container _root;
    std::unique_ptr<composition::Container> _scope;
    std::unique_ptr<testsupport::ConsoleCapture> _log;
};

}  // namespace gameplay::testing
