#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "GameplayTestSupport.h"
#include "RaceScreensFixture.h"
#include "composition/DIService.h"
#include "composition/IDiConfigurationModule.h"
#include "config/JsonConventions.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/net/WebRequestPump.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/UiComponents.h"
#include "gameplay/BotComponents.h"
#include "gameplay/GameSceneLogic.h"
#include "gameplay/MovementComponents.h"
#include "gameplay/RaceScreenComponents.h"
#include "gameplay/SceneLogicComponents.h"
#include "gameplay/StickmanComponents.h"
#include "gameplay/TrackComponents.h"
#include "progression/PlayerModelService.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace gameplay::testing {

/// Gives access to the shape of the runner templates of the race tests.
struct RunnerTemplates : RaceWorld {
    using RaceWorld::ControllerName;
    using RaceWorld::RegisterComponents;
    using RaceWorld::RunnerTemplate;
};

/// The set-up of one level: how many bot start positions its scene has, and the records.
struct LevelSetup {
    /// Bot start positions of the level scenes.
    int BotStarts = 4;
    /// The bots' record ids of "Level_one" (JSON array text).
    std::string Bots = R"(["Bot","Bot","Bot","Bot"])";
    /// The level time of "Level_one" in seconds.
    int LevelTime = 60;
    /// The common bot tags (JSON array text).
    std::string BotTags = R"(["Ann","Bob","Cid","Dee"])";
    /// The player's record id named by the levels.
    std::string Player = "Player";
    /// Whether the levels document holds a record of "Level_two".
    bool LevelTwoRecord = true;
};

/// A whole game on the real engine loop (simulated clock, 60 frames a game second unless told
/// otherwise): the root
/// service of the first scene, an application module holding the configuration service (its
/// built-in copy written by the test) and the player's progress, level scenes built of the
/// game's race screens, a camera rig, start positions, two waypoints and the level logic, and a
/// lobby. Runner templates stand still unless steered (no gravity).
class SceneLogicWorld : public ::testing::Test {
protected:
    /// A game whose simulated frames last `frameTime` each.
    explicit SceneLogicWorld(engine::Duration frameTime = engine::FrameDriver::DefaultFrameTime)
        : _resources(_folder.Path() / "assets"),
          _resourcesScope(_resources),
          _engine(engine::EngineOptions{.FrameTime = frameTime}) {
        static const bool registered = [] {
            engine::ui::RegisterUiComponents();
            composition::RegisterCompositionComponents();
            RegisterRaceScreenComponents();
            RegisterSceneLogicComponents();
            RegisterBotComponents();
            RunnerTemplates::RegisterComponents();
            return true;
        }();
        (void)registered;
        _store.emplace(_folder.Path() / "data" / "preferences.db");
        _storeScope.emplace(*_store);
        _folder.Write("assets/texts/anim/TestRunner.json", R"({"parameters":[
            {"name":"Run","type":"Bool"},{"name":"Falling","type":"Trigger"},{"name":"Respawn","type":"Trigger"},
            {"name":"Blinking","type":"Bool"},{"name":"BlinkingType","type":"Int"},{"name":"Win","type":"Trigger"},
            {"name":"Lose","type":"Trigger"},{"name":"Death","type":"Trigger"},{"name":"Speed","type":"Float","default":1}],
            "defaultState":"Idle","states":[{"name":"Idle"}],"transitions":[]})");
        _folder.Write("assets/templates/TestPlayer.json",
                      Runner("PlayerStickmanController", "PlayerMoveController").dump());
        _folder.Write("assets/templates/TestBot.json", Runner("BotStickmanController", "BotMoveController").dump());
        _folder.Write("assets/scenes/Boot.json",
                      R"({"objects":[{"name":"DIService","components":[{"type":"DIService"}]}]})");
        _folder.Write("assets/scenes/LobbyScene.json", R"({"objects":[
            {"name":"DIService","components":[{"type":"DIService"}]},
            {"name":"PlayButton","components":[{"type":"Button","id":"play"}]},
            {"name":"RefreshButton","components":[{"type":"Button","id":"refresh"}]},
            {"id":"blocker","name":"InputBlocker","active":false,"components":[{"type":"Image"}]},
            {"name":"Strobber","position":[5,5,0],"components":[{"type":"Image","id":"strobber"}]},
            {"name":"Logic","components":[{"type":"LobbySceneLogic","fields":{"_playButton":"play",
                "_refreshConfigsButton":"refresh","_inputBloker":"blocker","_strobber":"strobber"}}]}]})");
    }

    ~SceneLogicWorld() override { composition::DIService::SetApplicationModule({}); }

    /// A runner template of `kind` moved by `move`.
    static engine::Json Runner(const std::string& kind, const std::string& move) {
        engine::Json document = RunnerTemplates::RunnerTemplate(kind);
        for (auto& component : document["objects"][0]["components"]) {
            if (component["type"] == "StandingMove") component["type"] = move;
        }
        return document;
    }

    /// A level scene with `botStarts` bot start positions.
    static std::string LevelScene(int botStarts) {
        using engine::Json;
        std::ifstream file(RepositoryAssets() / "templates" / "RaceScreens.json");
        std::stringstream text;
        text << file.rdbuf();
        Json objects = Json::parse(text.str())["objects"];
        objects.push_back({{"name", "DIService"}, {"components", {{{"type", "DIService"}}}}});
        objects.push_back(Json::parse(R"({"name":"CameraRig","components":[
            {"type":"CameraController","fields":{"_sceneCamera":"sceneCamera","_positionConstraint":"follow"}},
            {"type":"PositionConstraint","id":"follow"}],"children":[
            {"name":"SceneCamera","components":[{"type":"Camera","id":"sceneCamera"}]}]})"));
        objects.push_back({{"name", "Input"}, {"components", {{{"type", "UserInputController"}}}}});
        objects.push_back({{"id", "playerStart"}, {"name", "PlayerStart"}, {"position", {0, 0, 0}}});
        Json starts = Json::array();
        for (int i = 0; i < botStarts; ++i) {
            const std::string id = "botStart" + std::to_string(i);
            objects.push_back(
                {{"id", id}, {"name", "BotStart" + std::to_string(i)}, {"position", {2 * (i + 1), 0, 0}}});
            starts.push_back(id);
        }
        objects.push_back(Json::parse(R"({"id":"wp0","name":"Waypoint0","position":[0,0,30],"components":[
            {"type":"BotMovePoint","id":"point0","fields":{"_connectedPoints":["point1"],"_isStaticPoint":true}}]})"));
        objects.push_back(Json::parse(R"({"id":"wp1","name":"Waypoint1","position":[0,0,60],"components":[
            {"type":"BotMovePoint","id":"point1","fields":{"_connectedPoints":["point0"],"_isStaticPoint":true}}]})"));
        objects.push_back({{"name", "Logic"},
                           {"components",
                            {{{"type", "GameSceneLogic"},
                              {"fields",
                               {{"_playerStartPosition", "playerStart"},
                                {"_botStartPositions", starts},
                                {"_botMovePoints", {"point0", "point1"}}}}}}}});
        return Json{{"objects", objects}}.dump();
    }

    /// Writes the built-in configuration and the level scenes of `setup`, starts the game in the
    /// first scene and changes to the context of `level` ("Lobby" for the lobby, else "Game").
    void Start(const LevelSetup& setup = {}, progression::ScenesEnum level = progression::ScenesEnum::Level_one) {
        Start(setup, level, level);
    }

    /// The same, with `current` as the player's current level.
    void Start(const LevelSetup& setup, progression::ScenesEnum scene, progression::ScenesEnum current) {
        const std::string common =
            R"({"UIConfig":{"DelayToShowUI":1,"PlaceTextScaleValue":1.5,"PlaceTextScaleDuration":0.5,)"
            R"("GameOverDiedPhrase":"Broken!","GameOverTimeOutPhrase":"Out of time!",)"
            R"("PlacePhrases":{"1":"First!","2":"Second!","3":"Third!","4":"Fourth!","5":"Fifth!"}},)"
            R"("CountdownTimerConfig":{"CountdownSeconds":3,"LastWord":"GO!"},"BotTags":)" +
            setup.BotTags + "}";
        const std::string runnerFields =
            R"("MoveSpeed":0.1,"RotationSpeed":10.0,"VelocityToDetectFalling":-6.0,"VelocityToDetectBraking":0.05,)"
            R"("RespawnDelayAfterFalling":1.0,"RespawnBlinkingDuration":1.0,"BlinkingType":"Transparent",)"
            R"("Health":3,"Color":"Pink","Mask":"NoMask")";
        const std::string stickmans = R"({"Stickmans":[{"Id":"Player","Prefab":"TestPlayer",)" + runnerFields +
                                      R"(},{"Id":"Bot","Prefab":"TestBot",)" + runnerFields + "}]}";
        const std::string levels =
            R"({"Levels":[{"Id":"Level_one","Player":")" + setup.Player + R"(","LevelTime":)" +
            std::to_string(setup.LevelTime) + R"(,"Bots":)" + setup.Bots + "}" +
            (setup.LevelTwoRecord ? R"(,{"Id":"Level_two","Player":"Player","LevelTime":60,"Bots":)" + setup.Bots + "}"
                                  : std::string()) +
            "]}";
        config::Json data = config::Json::object();
        data["Common"] = {{"ident", "Common"}, {"projectIdent", "Ovandrel"}, {"data", common}};
        data["Stickmans"] = {{"ident", "Stickmans"}, {"projectIdent", "Ovandrel"}, {"data", stickmans}};
        data["Levels"] = {{"ident", "Levels"}, {"projectIdent", "Ovandrel"}, {"data", levels}};
        _folder.Write("assets/texts/config.json", config::JsonConventions::Dump(config::Json{{"data", data}}));
        _folder.Write("assets/scenes/Level_one.json", LevelScene(setup.BotStarts));
        _folder.Write("assets/scenes/Level_two.json", LevelScene(setup.BotStarts));

        _updated.emplace("1.0.0");
        _configs.emplace(*_updated);
        _players =
            &_engine.GetWorld().CreateObject("PlayerModelService").AddComponent<progression::PlayerModelService>();
        if (current != _players->LevelsModel->CurrentLevel) _players->LevelsModel->SetLevel(current);
        composition::DIService::SetApplicationModule([this] { return std::make_shared<Module>(*this); });
        _engine.Scenes().LoadScene("Boot");
        _service = _engine.GetWorld().FindObjectsOfType<composition::DIService>().front();
        _log.emplace();
        const bool lobby = scene == progression::ScenesEnum::LobbyScene;
        _service->ChangeContext(lobby ? "Lobby" : "Game", nullptr, progression::SceneName(scene));
        RunUntilScene(progression::SceneName(scene));
    }

    /// Runs frames until the scene `name` is the active one.
    void RunUntilScene(const std::string& name) {
        ASSERT_TRUE(_engine.RunUntil([&] { return _engine.Scenes().ActiveSceneName() == name; }, 10));
        _engine.RunFrames(1);
    }

    /// Runs the frames of `seconds` game seconds.
    void RunSeconds(double seconds) { _engine.RunFrames(static_cast<std::int64_t>(seconds * 60.0 + 0.5)); }

    /// The live component `T` of the current scene (the newest when a change left an old one).
    template <class T>
    T* Live() {
        T* found = nullptr;
        for (T* component : _engine.GetWorld().FindObjectsOfType<T>()) {
            if (!component->IsDestroyed() && !component->Owner().IsDestroyed()) found = component;
        }
        return found;
    }

    /// The level logic of the current scene.
    GameSceneLogic& Logic() {
        GameSceneLogic* logic = Live<GameSceneLogic>();
        if (!logic) throw std::runtime_error("no level logic in the scene");
        return *logic;
    }

    /// The error and exception lines logged since the game started.
    std::vector<std::string> Errors() const {
        auto lines = _log->Of(engine::LogType::Error);
        for (auto& line : _log->Of(engine::LogType::Exception)) lines.push_back(line);
        return lines;
    }

    /// The application's module of the test: the configuration service and the player's progress.
    class Module final : public composition::IDiConfigurationModule {
    public:
        explicit Module(SceneLogicWorld& world) : _world(world) {}
        void Configure(composition::RegistrationBlock& block) override {
            block.ExportInstance<config::RemoteConfigsService>(*_world._configs)
                .ExportInstance<progression::PlayerModelService>(*_world._players);
        }
        void ForceCreateInstances(composition::Container&) override {}

    private:
        SceneLogicWorld& _world;
    };

    testsupport::TempFolder _folder{"ovandrel-scene-logic"};
    engine::Resources _resources;
    engine::Resources::Scope _resourcesScope;
    std::optional<engine::PreferenceStore> _store;
    std::optional<engine::PreferenceStore::Scope> _storeScope;
    engine::Engine _engine;
    engine::WebRequestPump _webRequests{_engine};
    std::optional<engine::ApplicationUpdatedService> _updated;
    std::optional<config::RemoteConfigsService> _configs;
    progression::PlayerModelService* _players = nullptr;
    composition::DIService* _service = nullptr;
    std::optional<testsupport::ConsoleCapture> _log;
};

}  // namespace gameplay::testing
