#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "composition/Container.h"
#include "composition/DIService.h"
#include "composition/IDiConfigurationModule.h"
#include "config/JsonConventions.h"
#include "config/RemoteConfigsService.h"
#include "engine/anim/AnimComponents.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/UiComponents.h"
#include "progression/CoinsModel.h"
#include "progression/SkinsModel.h"
#include "progression/SkinsShopComponents.h"
#include "progression/SkinsShopElementUI.h"
#include "progression/SkinsShopUI.h"
#include "progression/SkinsTestSupport.h"
#include "support/PngHeader.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"
#include "GameSpritesSupport.h"

namespace progression::testing {

/// The repository's built-in resources folder.
inline std::filesystem::path RepositoryAssets() { return OVANDREL_ASSETS_DIR; }

/// The text of a built-in resource of the repository.
inline std::string RepositoryFile(const std::string& relative) {
    std::ifstream file(RepositoryAssets() / relative);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/// The skins shop of the game's own templates on the real engine loop (simulated clock, 20 ms
/// frames), in a lobby scene loaded through the real root service, with the configuration, the
/// coins and the skins models in the root container and the preference store in a temporary
/// folder that outlives a run, so a test can restart the game on it.
///
/// The tile template is the game's own with the state icons set to test sprites ("ui/locked",
/// "ui/default", "ui/closed"); skins get icons "skins/<id>" that exist unless a test says
/// otherwise. The two highlight clips last 100 s, so every highlight the roulette asks for stays
/// visible as the clip playing or queued on its tile.
class SkinsShopTest : public ::testing::Test {
protected:
    /// One start of the game on the test's folder.
    struct Run {
        explicit Run(const std::filesystem::path& folder)
            : resources(folder / "assets"), store(folder / "data" / engine::PreferenceStore::FileName) {}

        engine::Resources resources;
        engine::Resources::Scope resourcesScope{resources};
        engine::PreferenceStore store;
        engine::PreferenceStore::Scope storeScope{store};
        engine::ApplicationUpdatedService updated{"1.0.0"};
        std::optional<config::RemoteConfigsService> configs;
        engine::Engine engine{{.FrameTime = std::chrono::milliseconds(20)}};
        composition::DIService* service = nullptr;
    };

    class Module final : public composition::IDiConfigurationModule {
    public:
        explicit Module(config::RemoteConfigsService& configs) : _configs(configs) {}
        void Configure(composition::RegistrationBlock& block) override {
            block.ExportInstance<config::RemoteConfigsService>(_configs)
                .ExportSingleton<CoinsModel>([](CoinsModel& model) { model.Load(); })
                .ExportSingleton<SkinsModel>([](SkinsModel& model) { model.Load(); });
        }
        void ForceCreateInstances(composition::Container&) override {}

    private:
        config::RemoteConfigsService& _configs;
    };

    SkinsShopTest() {
        static const bool registered = [] {
            engine::ui::RegisterUiComponents();
            engine::anim::RegisterAnimComponents();
            composition::RegisterCompositionComponents();
            RegisterSkinsShopComponents();
            return true;
        }();
        (void)registered;
        config::Json tile = config::Json::parse(RepositoryFile("templates/SkinTile.json"));
        auto& fields = tile["objects"][0]["components"];
        for (auto& component : fields) {
            if (component["type"] != "SkinsShopElementUI") continue;
            component["fields"]["lockedIcon"] = "ui/locked";
            component["fields"]["defaultIcon"] = "ui/default";
            component["fields"]["closedIcon"] = "ui/closed";
        }
        _folder.Write("assets/templates/SkinTile.json", tile.dump());
        testing_support::CopyGameSprites(_folder.Path() / "assets");
        for (const char* sprite : {"ui/locked", "ui/default", "ui/closed"}) {
            _folder.Write(std::string("assets/sprites/") + sprite + ".png", testsupport::PngHeader(8, 8) + "IDAT...");
        }
        const std::string longClip =
            R"({"duration":100,"curves":[{"property":"Alpha","keys":[{"time":0,"value":1}]}]})";
        _folder.Write("assets/texts/anim/SkinsUI_Highlight.json", longClip);
        _folder.Write("assets/texts/anim/SkinsUI_Bought.json", longClip);
        config::Json objects = config::Json::parse(RepositoryFile("templates/SkinsShop.json"))["objects"];
        objects.push_back({{"name", "DIService"}, {"components", {{{"type", "DIService"}}}}});
        _folder.Write("assets/scenes/ShopScene.json", config::Json{{"objects", objects}}.dump());
        _folder.Write("assets/scenes/Boot.json",
                      R"({"objects":[{"name":"DIService","components":[{"type":"DIService"}]}]})");
    }

    ~SkinsShopTest() override {
        _run.reset();
        composition::DIService::SetApplicationModule({});
    }

    /// Writes the skins document of `skins` and `progression` as the built-in configuration, the
    /// icons of the skins (but those named in `missingIcons`), then starts the game and opens the
    /// shop's scene. `coins` and `skinsDocument` are stored first when given.
    void Start(const std::vector<TestSkin>& skins, const std::vector<std::int32_t>& progression,
               std::optional<std::int32_t> coins = std::nullopt,
               std::optional<std::string> skinsDocument = std::nullopt) {
        config::Json records = config::Json::array();
        for (const TestSkin& skin : skins) {
            const std::string icon = skin.iconName.value_or("skins/" + skin.id);
            records.push_back({{"Id", skin.id},
                               {"ExcludeFromRandomSkin", skin.excluded},
                               {"IconName", icon},
                               {"Probability", skin.probability},
                               {"CoinsCost", skin.coinsCost}});
            if (!skin.iconName) _folder.Write("assets/sprites/" + icon + ".png", testsupport::PngHeader(8, 8) + "IDAT...");
        }
        const config::Json document{{"Skins", records}, {"RandomSkinBuyCostProgression", progression}};
        config::Json data = config::Json::object();
        data["skins"] = {{"ident", "skins"}, {"projectIdent", "Ovandrel"}, {"data", document.dump()}};
        _folder.Write("assets/texts/config.json", config::JsonConventions::Dump(config::Json{{"data", data}}));
        if (coins || skinsDocument) {
            engine::PreferenceStore store(_folder.Path() / "data" / engine::PreferenceStore::FileName);
            if (coins) store.SetString("CoinsModel", R"({"CoinsCount":)" + std::to_string(*coins) + "}");
            if (skinsDocument) store.SetString("SkinsModel", *skinsDocument);
            store.Save();
        }
        Launch();
    }

    /// Starts the game on the repository's own built-in configuration (no skin icons).
    void StartWithBuiltInConfiguration() {
        _folder.Write("assets/texts/config.json", RepositoryFile("texts/config.json"));
        Launch();
    }

    /// Ends the run where it is (no further frame) and starts the game again on the same folder.
    void Restart() {
        _run.reset();
        Launch();
    }

    /// Runs `count` frames of 20 ms.
    void RunFrames(std::int64_t count) { _run->engine.RunFrames(count); }

    /// The shop of the scene.
    SkinsShopUI& Shop() {
        auto found = _run->engine.GetWorld().FindObjectsOfType<SkinsShopUI>(true);
        if (found.empty()) throw std::runtime_error("no skins shop in the scene");
        return *found.front();
    }

    /// A model of the root container.
    template <class T>
    T& Model() {
        return _run->service->RootContainer()->Locate<T>();
    }

    /// The shop's tile of `skinId`.
    SkinsShopElementUI& Tile(const std::string& skinId) {
        for (SkinsShopElementUI* tile : Shop().Tiles()) {
            if (tile->SkinId() == skinId) return *tile;
        }
        throw std::runtime_error("no tile of " + skinId);
    }

    /// The object named `name` under `under`, depth first.
    static engine::GameObject& Child(const engine::GameObject& under, const std::string& name) {
        for (engine::Transform* child : under.GetTransform().Children()) {
            if (child->Owner().Name() == name) return child->Owner();
            try {
                return Child(child->Owner(), name);
            } catch (const std::runtime_error&) {
            }
        }
        throw std::runtime_error("no object " + name + " under " + under.Name());
    }

    /// The object of the shop's template named `name`.
    engine::GameObject& ShopObject(const std::string& name) { return Child(Shop().Owner(), name); }

    /// The error and exception lines logged since the run started.
    std::vector<std::string> Errors() const {
        auto lines = _log->Of(engine::LogType::Error);
        for (auto& line : _log->Of(engine::LogType::Exception)) lines.push_back(line);
        return lines;
    }

    testsupport::TempFolder _folder{"ovandrel-skins-shop"};
    std::optional<Run> _run;
    std::optional<testsupport::ConsoleCapture> _log;

private:
    void Launch() {
        _run.emplace(_folder.Path());
        _run->configs.emplace(_run->updated);
        composition::DIService::SetApplicationModule(
            [configs = &*_run->configs] { return std::make_shared<Module>(*configs); });
        _run->engine.Scenes().LoadScene("Boot");
        _run->service = _run->engine.GetWorld().FindObjectsOfType<composition::DIService>().front();
        _log.emplace();
        _run->service->ChangeContext("Lobby", nullptr, "ShopScene");
        ASSERT_TRUE(_run->engine.RunUntil([&] { return _run->engine.Scenes().ActiveSceneName() == "ShopScene"; }, 10));
    }
};

}  // namespace progression::testing
