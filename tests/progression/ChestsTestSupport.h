#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "composition/Container.h"
#include "composition/IDIService.h"
#include "composition/ObjectsFactory.h"
#include "config/JsonConventions.h"
#include "config/RemoteConfigsService.h"
#include "engine/anim/AnimComponents.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiComponents.h"
#include "progression/ChestInChestsUI.h"
#include "progression/ChestsComponents.h"
#include "progression/ChestsModel.h"
#include "progression/CoinsModel.h"
#include "progression/OpenChestsUI.h"
#include "progression/SkinsModel.h"
#include "progression/ThreeKeysTopUI.h"
#include "support/PngHeader.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"
#include "GameSpritesSupport.h"

namespace progression::chests_testing {

/// The repository's built-in resources folder.
inline std::filesystem::path RepositoryAssets() { return OVANDREL_ASSETS_DIR; }

/// The text of a file of the repository's assets.
inline std::string RepositoryFile(const std::string& relative) {
    std::ifstream file(RepositoryAssets() / relative);
    if (!file) throw std::runtime_error("no asset " + relative);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/// The configuration of a chests test.
struct ChestsSetup {
    std::int32_t MinCoins = 10;
    std::int32_t MaxCoins = 50;
    std::int32_t GiveSkinInOpenedChestNumber = 5;
    std::int32_t CountShowAdPerOneChestsWindow = 2;
    /// The skins document (the shop's skins and prices).
    std::string Skins = R"({"Skins":[{"Id":"default","Probability":0},{"Id":"ninja","Probability":1},)"
                        R"({"Id":"pirate","Probability":1},{"Id":"golden","ExcludeFromRandomSkin":true}],)"
                        R"("RandomSkinBuyCostProgression":[100]})";
};

/// The root service of a lobby test: hands out the factory of the lobby's scope.
class FactoryOnlyDIService : public composition::IDIService {
public:
    /// Builds into `scope` (and `root` for globally marked components) from now on.
    void SetScope(composition::Container& root, composition::Container& scope) { _factory.emplace(root, scope); }
    composition::ObjectsFactory& ObjectsFactory() override {
        if (!_factory) throw std::logic_error("no lobby scope is open");
        return *_factory;
    }
    void ChangeContext(const std::string&, std::shared_ptr<composition::IDiConfigurationModule>,
                       const std::string&) override {
        throw std::logic_error("the chests tests change no scene");
    }
    void CreateChildContainer(const std::string&, std::shared_ptr<composition::IDiConfigurationModule>) override {
        throw std::logic_error("the chests tests open no scope");
    }
    void DisposeChildContainer() override { throw std::logic_error("the chests tests close no scope"); }

private:
    std::optional<composition::ObjectsFactory> _factory;
};

/// One run of the game's lobby on the real engine loop (simulated clock, 60 frames a game
/// second): the preference store file of the test, the configuration applied as the built-in
/// copy, the coins, skins and chests models loaded from the store into a root container, and the
/// game's chests window and key row templates built and injected in a "Lobby" scope.
///
/// The templates leave their sprites to a later look; here the window's key slots and the tile's
/// states get sprites named "Key", "EmptyKey", "ChestClosed", "ChestCoins" and "ChestSkin".
class LobbyRun {
public:
    LobbyRun(const testsupport::TempFolder& folder, const ChestsSetup& setup)
        : _screenScope(_screen),
          _resources(folder.Path() / "assets"),
          _resourcesScope(_resources),
          _store(folder.Path() / "data" / engine::PreferenceStore::FileName),  // as ChestsTest::StoreFile
          _storeScope(_store) {
        _screen.SetSafeArea({0.0f, 102.0f, 1170.0f, 2292.0f});  // a notch above, a bar below
        engine::ui::RegisterUiComponents();
        engine::anim::RegisterAnimComponents();
        RegisterChestsComponents();
        WriteAssets(folder, setup);
        _updated.emplace("1.0.0");
        _configs.emplace(*_updated);
        _coins.emplace();
        _coins->Load();
        _skins.emplace(*_coins, *_configs);
        _skins->Load();
        _chests.emplace(*_configs, *_skins, *_coins);
        _chests->Load();
        _root.Configure([this](composition::RegistrationBlock& block) {
            block.ExportInstance<config::RemoteConfigsService>(*_configs)
                .ExportInstance<CoinsModel>(*_coins)
                .ExportInstance<SkinsModel>(*_skins)
                .ExportInstance<ChestsModel>(*_chests)
                .ExportInstance<composition::IDIService>(_diService);
        });
        _scope = _root.CreateChildScope("Lobby");
        _diService.SetScope(_root, *_scope);
        _window = &Build("ChestsWindow");
        _keys = &Build("ThreeKeys");
    }

    engine::Engine& Engine() { return _engine; }
    /// The device screen: 1170 x 2532 pixels with a notch above and a bar below.
    engine::ui::Screen& Screen() { return _screen; }
    CoinsModel& Coins() { return *_coins; }
    SkinsModel& Skins() { return *_skins; }
    ChestsModel& Chests() { return *_chests; }
    composition::Container& Scope() { return *_scope; }
    composition::Container& Root() { return _root; }
    OpenChestsUI& Window() { return *_window->GetComponentInChildren<OpenChestsUI>(true); }
    ThreeKeysTopUI& Keys() { return *_keys->GetComponentInChildren<ThreeKeysTopUI>(true); }
    engine::GameObject& WindowRoot() { return *_window; }
    engine::GameObject& KeysRoot() { return *_keys; }

    /// The object named `name` under `under`, depth first, or an error.
    static engine::GameObject& Find(engine::GameObject& under, const std::string& name) {
        for (auto* transform : under.GetComponentsInChildren<engine::ui::RectTransform>(true)) {
            if (transform->Owner().Name() == name && !transform->Owner().IsDestroyed()) return transform->Owner();
        }
        throw std::runtime_error("no object " + name);
    }
    /// The button on the window's object `name`.
    engine::ui::Button& WindowButton(const std::string& name) {
        return *Find(*_window, name).GetComponent<engine::ui::Button>();
    }

    /// Runs the frames of `seconds` game seconds (60 frames a second).
    void RunSeconds(double seconds) { _engine.RunFrames(static_cast<std::int64_t>(seconds * 60.0 + 0.5)); }

private:
    static void WriteAssets(const testsupport::TempFolder& folder, const ChestsSetup& setup) {
        using config::Json;
        Json window = Json::parse(RepositoryFile("templates/ChestsWindow.json"));
        Json tile = Json::parse(RepositoryFile("templates/ChestTile.json"));
        const auto setSprites = [](Json& object, const auto& self, const std::string& type,
                                   const std::vector<std::pair<std::string, std::string>>& sprites) -> void {
            for (Json& component : object["components"]) {
                if (component["type"] != type) continue;
                for (const auto& [field, sprite] : sprites) component["fields"][field] = sprite;
            }
            if (object.contains("children")) {
                for (Json& child : object["children"]) self(child, self, type, sprites);
            }
        };
        setSprites(window["objects"][0], setSprites, "OpenChestsUI",
                   {{"keySprite", "Key"}, {"emptyKeySprite", "EmptyKey"}});
        setSprites(tile["objects"][0], setSprites, "ChestInChestsUI",
                   {{"closedSprite", "ChestClosed"}, {"coinsSprite", "ChestCoins"}, {"skinSprite", "ChestSkin"}});
        folder.Write("assets/templates/ChestsWindow.json", window.dump());
        folder.Write("assets/templates/ChestTile.json", tile.dump());
        folder.Write("assets/templates/ThreeKeys.json", RepositoryFile("templates/ThreeKeys.json"));
        testing_support::CopyGameSprites(folder.Path() / "assets");
        folder.Write("assets/templates/KeyArrivalEffect.json", RepositoryFile("templates/KeyArrivalEffect.json"));
        for (const char* sprite : {"Key", "EmptyKey", "ChestClosed", "ChestCoins", "ChestSkin"}) {
            folder.Write(std::string("assets/sprites/") + sprite + ".png", testsupport::PngHeader(4, 2));
        }
        const std::string chests = R"({"MinCoins":)" + std::to_string(setup.MinCoins) + R"(,"MaxCoins":)" +
                                   std::to_string(setup.MaxCoins) + R"(,"GiveSkinInOpenedChestNumber":)" +
                                   std::to_string(setup.GiveSkinInOpenedChestNumber) +
                                   R"(,"CountAdditionalKeysPerAdShow":2,"CountShowAdPerOneChestsWindow":)" +
                                   std::to_string(setup.CountShowAdPerOneChestsWindow) + "}";
        Json data = Json::object();
        data["chests"] = {{"ident", "chests"}, {"projectIdent", "Ovandrel"}, {"data", chests}};
        data["skins"] = {{"ident", "skins"}, {"projectIdent", "Ovandrel"}, {"data", setup.Skins}};
        folder.Write("assets/texts/config.json", config::JsonConventions::Dump(Json{{"data", data}}));
    }

    engine::GameObject& Build(const std::string& name) {
        engine::GameObject& built =
            engine::SceneLoader(_engine.GetWorld()).Instantiate(*_resources.LoadTemplate(name), "templates/" + name);
        const auto components = built.GetComponentsInChildren<engine::Component>(true);
        for (engine::Component* component : components) {
            composition::ObjectsFactory::AddToContainer(*component, _root, *_scope);
        }
        composition::ObjectsFactory::InjectByRank(components, *_scope);
        return built;
    }

    engine::ui::Screen _screen{1170, 2532};
    engine::ui::Screen::Scope _screenScope;
    engine::Resources _resources;
    engine::Resources::Scope _resourcesScope;
    engine::PreferenceStore _store;
    engine::PreferenceStore::Scope _storeScope;
    std::optional<engine::ApplicationUpdatedService> _updated;
    std::optional<config::RemoteConfigsService> _configs;
    std::optional<CoinsModel> _coins;
    std::optional<SkinsModel> _skins;
    std::optional<ChestsModel> _chests;
    composition::Container _root;
    std::unique_ptr<composition::Container> _scope;
    FactoryOnlyDIService _diService;
    // Last, so it goes first: destroying the screens unsubscribes them from the models.
    engine::Engine _engine;
    engine::GameObject* _window = nullptr;
    engine::GameObject* _keys = nullptr;
};

/// A test of the chests on one preference store file, with runs that can be restarted.
class ChestsTest : public ::testing::Test {
protected:
    /// Starts (or restarts) the game on the test's store file with `setup`.
    LobbyRun& Start(const ChestsSetup& setup = {}) {
        _run.reset();
        _run.emplace(_folder, setup);
        return *_run;
    }
    LobbyRun& Run() { return *_run; }

    /// The preference store file of the runs.
    std::filesystem::path StoreFile() const { return _folder.Path() / "data" / engine::PreferenceStore::FileName; }

    /// Stores `text` under "ChestsModel", as an earlier run left it.
    void StoreBefore(const std::string& text) const {
        engine::PreferenceStore store(StoreFile());
        store.SetString(ChestsModel::PrefsKey, text);
        store.Save();
    }

    /// The text stored under `key`, read by a fresh store; none when the key is absent.
    std::optional<std::string> StoredText(const std::string& key) const {
        engine::PreferenceStore store(StoreFile());
        if (!store.HasKey(key)) return std::nullopt;
        return store.GetString(key);
    }

    /// The error and exception lines logged so far.
    std::vector<std::string> Errors() const {
        std::vector<std::string> lines = _log.Of(engine::LogType::Error);
        for (std::string& line : _log.Of(engine::LogType::Exception)) lines.push_back(std::move(line));
        return lines;
    }

    testsupport::TempFolder _folder{"ovandrel-chests"};
    testsupport::ConsoleCapture _log;
    std::optional<LobbyRun> _run;
};

}  // namespace progression::chests_testing
