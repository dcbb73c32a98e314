#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "composition/CancelationTokensHolder.h"
#include "composition/Container.h"
#include "composition/ObjectsFactory.h"
#include "config/JsonConventions.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoader.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiComponents.h"
#include "gameplay/RaceScreenComponents.h"
#include "progression/LevelsModel.h"
#include "progression/PlayerModelService.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"
#include "tasks/CancellationToken.h"

namespace gameplay::testing {

/// The repository's built-in resources folder.
inline std::filesystem::path RepositoryAssets() { return OVANDREL_ASSETS_DIR; }

/// The common configuration document of the screens' tests: a countdown of `countdownSeconds`
/// ending in "GO!", a phrase pulse to 1.5 over 0.5 s, and phrases for places 1 to 3 only.
inline std::string CommonDocument(int countdownSeconds = 3) {
    return R"({"UIConfig":{"DelayToShowUI":1,"PlaceTextScaleValue":1.5,"PlaceTextScaleDuration":0.5,)"
           R"("GameOverDiedPhrase":"Broken!","GameOverTimeOutPhrase":"Out of time!",)"
           R"("PlacePhrases":{"1":"First!","2":"Second!","3":"Third!"}},)"
           R"("CountdownTimerConfig":{"CountdownSeconds":)" +
           std::to_string(countdownSeconds) + R"(,"LastWord":"GO!"}})";
}

/// The levels document: "Level_one" with `levelTime` seconds; "Level_two" has no record.
inline std::string LevelsDocument(int levelTime = 2) {
    return R"({"Levels":[{"Id":"Level_one","Player":"Player","LevelTime":)" + std::to_string(levelTime) +
           R"(,"Bots":[]}]})";
}

/// The race screens of the game's own template on the real engine loop (simulated clock, 60
/// frames a game second), with the configuration, the tokens holder and the current level in a
/// root container, copied into a "Game" scope and injected there as a scene load does.
class RaceScreensTest : public ::testing::Test {
protected:
    RaceScreensTest() : _resources(_folder.Path() / "assets"), _resourcesScope(_resources) {
        engine::ui::RegisterUiComponents();
        RegisterRaceScreenComponents();
        std::ifstream file(RepositoryAssets() / "templates" / "RaceScreens.json");
        std::stringstream text;
        text << file.rdbuf();
        _folder.Write("assets/templates/RaceScreens.json", text.str());
        _store.emplace(_folder.Path() / "data" / "preferences.db");
        _storeScope.emplace(*_store);
    }

    /// Applies the two documents as the built-in configuration, then builds and injects the screens.
    engine::GameObject& Load(const std::string& common = CommonDocument(), const std::string& levels = LevelsDocument(),
                             progression::ScenesEnum currentLevel = progression::ScenesEnum::Level_one) {
        config::Json data = config::Json::object();
        data["Common"] = {{"ident", "Common"}, {"projectIdent", "Ovandrel"}, {"data", common}};
        data["Levels"] = {{"ident", "Levels"}, {"projectIdent", "Ovandrel"}, {"data", levels}};
        _folder.Write("assets/texts/config.json", config::JsonConventions::Dump(config::Json{{"data", data}}));
        _updated.emplace("1.0.0");
        _configs.emplace(*_updated);
        auto& players =
            _engine.GetWorld().CreateObject("PlayerModelService").AddComponent<progression::PlayerModelService>();
        players.LevelsModel->CurrentLevel = currentLevel;
        _root.Configure([this, &players](composition::RegistrationBlock& block) {
            block.ExportInstance<config::RemoteConfigsService>(*_configs)
                .ExportInstance<composition::CancelationTokensHolder>(_tokens)
                .ExportInstance<progression::PlayerModelService>(players);
        });
        _tokens.CreateSceneToken();
        _scope = _root.CreateChildScope("Game");
        _screens = &engine::SceneLoader(_engine.GetWorld())
                        .Instantiate(*_resources.LoadTemplate("RaceScreens"), "templates/RaceScreens");
        const auto components = _screens->GetComponentsInChildren<engine::Component>();
        for (engine::Component* component : components) {
            composition::ObjectsFactory::AddToContainer(*component, _root, *_scope);
        }
        composition::ObjectsFactory::InjectByRank(components, *_scope);
        return *_screens;
    }

    /// The screen `T` exported into the scene scope, or the first `T` of the screens.
    template <class T>
    T& Get() {
        T* found = _screens->GetComponentInChildren<T>();
        if (!found) throw std::runtime_error("the race screens hold no such component");
        return *found;
    }

    /// The object named `name` under `under` (the screens by default), depth first, or an error.
    engine::GameObject& Find(const std::string& name, engine::GameObject* under = nullptr) {
        for (auto* transform : (under ? under : _screens)->GetComponentsInChildren<engine::ui::RectTransform>()) {
            if (transform->Owner().Name() == name) return transform->Owner();
        }
        throw std::runtime_error("no object " + name);
    }

    /// Runs the frames of `seconds` game seconds (60 frames a second).
    void RunSeconds(double seconds) { _engine.RunFrames(static_cast<std::int64_t>(seconds * 60.0 + 0.5)); }

    testsupport::TempFolder _folder{"ovandrel-screens"};
    engine::Engine _engine;
    engine::Resources _resources;
    engine::Resources::Scope _resourcesScope;
    std::optional<engine::PreferenceStore> _store;
    std::optional<engine::PreferenceStore::Scope> _storeScope;
    std::optional<engine::ApplicationUpdatedService> _updated;
    std::optional<config::RemoteConfigsService> _configs;
    tasks::CancellationTokenSource _global;
    composition::CancelationTokensHolder _tokens{_global.Token()};
    composition::Container _root;
    std::unique_ptr<composition::Container> _scope;
    engine::GameObject* _screens = nullptr;
    testsupport::ConsoleCapture _log;
};

}  // namespace gameplay::testing
