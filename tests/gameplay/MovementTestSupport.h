#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "composition/CancelationTokensHolder.h"
#include "composition/Container.h"
#include "composition/IExtraData.h"
#include "config/RemoteConfigsService.h"
#include "engine/anim/Animator.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/storage/PreferenceStore.h"
#include "gameplay/BaseMoveController.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"
#include "tasks/CancellationToken.h"

namespace gameplay::testing {

/// The runner settings of the built-in answer of a `MovementRig`: "runner" moves 0.1 a step,
/// turns at 10 per second, falls below -3 m/s, brakes within 0.05, respawns 1 s after a fall and
/// blinks 2 s (the transparent way).
inline const char* const RunnerSettings =
    R"({"Stickmans":[{"Id":"runner","MoveSpeed":0.1,"RotationSpeed":10,"VelocityToDetectFalling":-3,)"
    R"("VelocityToDetectBraking":0.05,"RespawnDelayAfterFalling":1,"RespawnBlinkingDuration":2,)"
    R"("BlinkingType":"Transparent","Health":3},)"
    R"({"Id":"quick turner","MoveSpeed":0.1,"RotationSpeed":50,"VelocityToDetectFalling":-3,)"
    R"("VelocityToDetectBraking":0.05,"RespawnDelayAfterFalling":1,"RespawnBlinkingDuration":2}]})";

/// A runner's animator controller with the movement parameters and no transitions, so triggers
/// stay set for the test to see.
inline const char* const RunnerController =
    R"({"parameters":[{"name":"Run","type":"Bool"},{"name":"Falling","type":"Trigger"},)"
    R"({"name":"Respawn","type":"Trigger"},{"name":"Blinking","type":"Bool"},{"name":"BlinkingType","type":"Int"}],)"
    R"("defaultState":"Idle","states":[{"name":"Idle"}]})";

/// A movement component that counts its falls and notes what a respawn leaves behind.
class CountingMoveController : public BaseMoveController {
public:
    tasks::IKiwoTask<> Fall(tasks::CancellationToken token) override {
        ++Falls;
        return BaseMoveController::Fall(token);
    }
    void Respawn() override {
        BaseMoveController::Respawn();
        ++Respawns;
        PositionAtRespawn = GetTransform().Position();
        VelocityAtRespawn = Rigidbody()->Velocity();
    }

    int Falls = 0;
    int Respawns = 0;
    engine::Vector3 PositionAtRespawn{0.0f};
    engine::Vector3 VelocityAtRespawn{0.0f};
};

/// The parts a runner's movement needs, real ones: built-in resources with the runner settings
/// and controller, a preference store in a temporary folder, the engine on the simulated clock
/// at one fixed step a frame, and a scene scope holding the configuration service and the scene
/// token.
class MovementRig {
public:
    MovementRig()
        : _resources(_folder.Path() / "assets"), _resourcesScope(_resources), _store(StoreFile()), _storeScope(_store) {
        _folder.Write("assets/texts/config.json",
                      R"({"data":{"s":{"ident":"Stickmans","data":)" + Quote(RunnerSettings) + "}}}");
        _folder.Write("assets/texts/anim/Runner.json", RunnerController);
        const engine::ApplicationUpdatedService updated("1.0");
        _root.Configure([&](composition::RegistrationBlock& block) {
            block.ExportInstance<config::RemoteConfigsService>(std::make_unique<config::RemoteConfigsService>(updated));
            block.ExportInstance<composition::CancelationTokensHolder>(
                std::make_unique<composition::CancelationTokensHolder>(_global.Token()));
        });
        Tokens().CreateSceneToken();
        _scene = _root.CreateChildScope("Game");
    }

    engine::Engine& Engine() { return _engine; }
    composition::Container& Scene() { return *_scene; }
    composition::CancelationTokensHolder& Tokens() { return _root.Locate<composition::CancelationTokensHolder>(); }
    testsupport::ConsoleCapture& Log() { return _log; }

    /// A static box whose top face is centred at `top`.
    engine::GameObject& Ground(const engine::Vector3& top, const engine::Vector3& size) {
        engine::GameObject& ground = _engine.GetWorld().CreateObject("ground");
        ground.GetTransform().SetPosition(top - engine::Vector3(0.0f, size.y * 0.5f, 0.0f));
        ground.AddComponent<engine::physics::BoxCollider>().SetSize(size);
        return ground;
    }

    /// A runner standing at `feet`: an upright capsule on a dynamic body, the test controller,
    /// the movement component `Controller`, injected with the settings `id`.
    template <class Controller>
    Controller& Runner(const engine::Vector3& feet, const std::string& id = "runner") {
        engine::GameObject& runner = _engine.GetWorld().CreateObject("runner");
        runner.GetTransform().SetPosition(feet + engine::Vector3(0.0f, 1.0f, 0.0f));
        runner.AddComponent<engine::physics::CapsuleCollider>();
        runner.AddComponent<engine::physics::RigidBody>().SetFreezeRotation({true, true, true});
        runner.AddComponent<engine::anim::Animator>("anim/Runner");
        auto& controller = runner.AddComponent<Controller>();
        const composition::IdExtraData data(id);
        controller.Inject(*_scene, &data);
        return controller;
    }

    /// Runs frames until `seconds` more of game time have passed.
    void RunSeconds(double seconds) {
        const double until = _engine.TimeSinceStart() + seconds - 1e-9;
        _engine.RunUntil([&] { return _engine.TimeSinceStart() >= until; }, 1'000'000);
    }

private:
    static std::string Quote(const std::string& text) {
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        return quoted + "\"";
    }
    std::filesystem::path StoreFile() const { return _folder.Path() / "data" / engine::PreferenceStore::FileName; }

    testsupport::ConsoleCapture _log;
    testsupport::TempFolder _folder{"ovandrel-movement"};
    engine::Resources _resources;
    engine::Resources::Scope _resourcesScope;
    engine::PreferenceStore _store;
    engine::PreferenceStore::Scope _storeScope;
    engine::Engine _engine{engine::EngineOptions{.FrameTime = std::chrono::milliseconds(20)}};
    tasks::CancellationTokenSource _global;
    composition::Container _root;
    std::unique_ptr<composition::Container> _scene;
};

}  // namespace gameplay::testing
