#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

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
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "progression/CoinsModel.h"
#include "progression/OpenPeriodicGiftUI.h"
#include "progression/PeriodicGiftComponents.h"
#include "progression/PeriodicGiftModel.h"
#include "progression/PeriodicGiftUI.h"
#include "progression/SkinsModel.h"
#include "support/PngHeader.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"
#include "util/Errors.h"
#include "GameSpritesSupport.h"

namespace progression {
namespace {

using namespace std::chrono;

std::filesystem::path RepositoryAssets() { return OVANDREL_ASSETS_DIR; }

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A configuration answer with a "periodicGift" and a "skins" document.
std::string ConfigText(const std::string& gifts, const std::string& skins) {
    config::Json data = config::Json::object();
    data["periodicGift"] = {{"ident", "periodicGift"}, {"projectIdent", "Ovandrel"}, {"data", gifts}};
    data["skins"] = {{"ident", "skins"}, {"projectIdent", "Ovandrel"}, {"data", skins}};
    return config::JsonConventions::Dump(config::Json{{"data", data}});
}

const char* const TwoSkins =
    R"({"Skins":[{"Id":"default","IconName":"icon_default"},{"Id":"ninja","IconName":"icon_ninja"},)"
    R"({"Id":"ghost","IconName":"icon_missing"},{"Id":"plain"}]})";

/// One run of the game as far as the gift needs it: a preference store on the test's file, the
/// real engine loop on the simulated clock starting at `start`, the configuration of the assets
/// folder, the three models loaded, and the gift button and window of the game's templates
/// registered into a "Lobby" scope and injected there as a scene load does.
struct GameRun {
    GameRun(const std::filesystem::path& storeFile, engine::LocalDateTime start) : store(storeFile), storeScope(store) {
        engine.emplace();
        engine->Frames().Clock().SetNow(start);
        configs.emplace(updated);
        coins.Load();
        skins.Load();
        gift.Load();
        root.Configure([this](composition::RegistrationBlock& block) {
            block.ExportInstance<config::RemoteConfigsService>(*configs)
                .ExportInstance<CoinsModel>(coins)
                .ExportInstance<SkinsModel>(skins)
                .ExportInstance<PeriodicGiftModel>(gift);
        });
        scope = root.CreateChildScope("Lobby");
        engine::SceneLoader loader(engine->GetWorld());
        std::vector<engine::Component*> components;
        for (const char* name : {"GiftButton", "GiftWindow"}) {
            engine::GameObject& object =
                loader.Instantiate(*engine::Resources::Current().LoadTemplate(name), std::string("templates/") + name);
            roots.push_back(&object);
            for (engine::Component* component : object.GetComponentsInChildren<engine::Component>()) {
                components.push_back(component);
            }
        }
        for (engine::Component* component : components) {
            composition::ObjectsFactory::AddToContainer(*component, root, *scope);
        }
        composition::ObjectsFactory::InjectByRank(components, *scope);
    }
    /// The screens go with the engine, before the models and services they use.
    ~GameRun() { engine.reset(); }

    engine::PreferenceStore store;
    engine::PreferenceStore::Scope storeScope;
    std::optional<engine::Engine> engine;
    engine::ApplicationUpdatedService updated{"1.0.0"};
    std::optional<config::RemoteConfigsService> configs;
    CoinsModel coins;
    SkinsModel skins{coins, *configs};
    PeriodicGiftModel gift{*configs, coins, skins};
    composition::Container root;
    std::unique_ptr<composition::Container> scope;
    std::vector<engine::GameObject*> roots;
};

class PeriodicGiftScreensTest : public ::testing::Test {
protected:
    PeriodicGiftScreensTest() : _resourcesScope(_resources) {
        engine::ui::RegisterUiComponents();
        RegisterPeriodicGiftComponents();
        for (const char* name : {"GiftButton", "GiftWindow"}) {
            const std::string file = std::string("templates/") + name + ".json";
            _folder.Write("assets/" + file, ReadFile(RepositoryAssets() / file));
        }
        testing_support::CopyGameSprites(_folder.Path() / "assets");
    }

    /// Starts a run with `configText` as the built-in configuration (the first run of a player
    /// when the store is empty), at the wall-clock time `start`.
    void Start(const std::string& configText, engine::LocalDateTime start = engine::SimulatedClock::DefaultStart()) {
        _folder.Write("assets/texts/config.json", configText);
        _resources.ClearCache();
        _run.reset();
        _run = std::make_unique<GameRun>(_folder.Path() / "data" / engine::PreferenceStore::FileName, start);
    }

    /// Ends the run (as the process would) and starts the next one `downtime` later.
    void Restart(engine::Duration downtime) {
        const engine::LocalDateTime at = Clock().Now() + downtime;
        _run.reset();
        _run = std::make_unique<GameRun>(_folder.Path() / "data" / engine::PreferenceStore::FileName, at);
    }

    engine::SimulatedClock& Clock() { return _run->engine->Frames().Clock(); }
    PeriodicGiftModel& Gift() { return _run->gift; }
    PeriodicGiftUI& Button() { return *_run->roots[0]->GetComponentInChildren<PeriodicGiftUI>(); }

    /// The object named `name` in the gift's screens.
    engine::GameObject& Find(const std::string& name) {
        for (engine::GameObject* root : _run->roots) {
            for (auto* transform : root->GetComponentsInChildren<engine::ui::RectTransform>()) {
                if (transform->Owner().Name() == name) return transform->Owner();
            }
        }
        throw std::runtime_error("no object " + name);
    }
    bool Shown(const std::string& name) { return Find(name).ActiveInHierarchy(); }
    std::string TextOf(const std::string& name) { return Find(name).GetComponent<engine::ui::Text>()->Content; }
    float RewardAlpha() { return Find("Reward").GetComponent<engine::ui::CanvasGroup>()->Alpha; }
    const engine::Sprite& SkinPicture() { return Find("SkinReward").GetComponent<engine::ui::Image>()->Sprite; }

    /// Clicks a button the player can see.
    void Click(const std::string& name) {
        engine::GameObject& button = Find(name);
        ASSERT_TRUE(button.ActiveInHierarchy()) << name << " is not on screen";
        button.GetComponent<engine::ui::Button>()->Press();
    }

    /// Moves the wall clock on as the debug command does; frames and delays keep their pace.
    void MoveClock(engine::Duration span) { Clock().MoveWallClockForward(span); }
    void RunFrames(std::int64_t frames) { _run->engine->RunFrames(frames); }

    /// The state the player sees, as one line.
    std::string Screen() {
        std::string state;
        if (Shown("PeriodicGiftUI"))
            state += Shown("GiftReady") ? "button:ready " : "button:" + TextOf("TimeCounter") + " ";
        if (Shown("OpenPeriodicGiftUI")) {
            if (Shown("NotReady")) state += "window:" + TextOf("TimerText") + " ";
            if (Shown("Ready")) state += "window:ready ";
            if (Shown("Reward")) {
                state += "reward:";
                if (Shown("CoinsReward")) state += TextOf("CoinsReward");
                if (Shown("SkinReward")) state += "+skin";
                state += " ";
            }
        }
        if (!state.empty()) state.pop_back();
        return state;
    }

    testsupport::TempFolder _folder{"ovandrel-gift"};
    engine::Resources _resources{_folder.Path() / "assets"};
    engine::Resources::Scope _resourcesScope;
    testsupport::ConsoleCapture _log;
    std::unique_ptr<GameRun> _run;
};

TEST_F(PeriodicGiftScreensTest, ThePlayerCollectsTheWholeBuiltInChainByMovingTheClock) {
    const std::string builtIn = ReadFile(RepositoryAssets() / "texts" / "config.json");
    Start(builtIn);
    const auto& boxes = *_run->configs->PeriodicGiftConfig->GiftBoxs;
    ASSERT_FALSE(boxes.empty());
    for (const auto& skin : *_run->configs->SkinCollection->Skins) {
        if (skin.IconName) _folder.Write("assets/sprites/" + *skin.IconName + ".png", testsupport::PngHeader(64, 64));
    }

    Button().Show();
    std::int32_t coins = 0;
    for (const auto& box : boxes) {
        SCOPED_TRACE(*box.Id);
        ASSERT_EQ(Gift().NextGiftBoxId, box.Id);
        const auto period = duration_cast<engine::Duration>(duration<double>(box.TimePeriodSeconds));
        RunFrames(1);
        EXPECT_EQ(Screen(), "button:" + Gift().TimeLeftPretty());

        // Just before its time the box is not ready, in the button or in the window (a frame
        // is a sixtieth of a second of the clock too).
        MoveClock(period - milliseconds{1500} - (Clock().Now().Utc - Gift().LastGiftCollectTime.Utc));
        RunFrames(1);
        EXPECT_EQ(Screen(), "button:0:01");
        Click("PeriodicGiftUI");
        EXPECT_EQ(Screen(), "window:0:01");
        // At its time the open window turns ready by itself.
        MoveClock(milliseconds{1500});
        RunFrames(1);
        EXPECT_EQ(Screen(), "window:ready");

        Click("OpenButton");
        RunFrames(box.SkinId && !box.SkinId->empty() ? 2 : 1);  // the icon loads in the next frame
        EXPECT_LT(RewardAlpha(), 0.1f);
        std::string reward = "reward:";
        if (box.CoinsCount > 0) reward += TextOf("CoinsReward");
        if (box.SkinId && !box.SkinId->empty()) {
            reward += "+skin";
            const auto* skin = _run->configs->SkinCollection->GetByID(*box.SkinId);
            EXPECT_EQ(SkinPicture().Name, *skin->IconName);
        }
        EXPECT_EQ(Screen(), reward);
        RunFrames(60);
        EXPECT_FLOAT_EQ(RewardAlpha(), 1.0f);
        EXPECT_EQ(_run->coins.CoinsCount, coins) << "opening grants nothing";

        Click("CollectButton");
        coins += std::max(box.CoinsCount, 0);
        EXPECT_EQ(_run->coins.CoinsCount, coins);
        if (box.SkinId && !box.SkinId->empty()) {
            EXPECT_THAT(*_run->skins.OwnedSkinIds, ::testing::Contains(*box.SkinId));
        }
        EXPECT_EQ(Gift().LastGiftCollectTime, Clock().Now());
    }
    RunFrames(2);
    EXPECT_EQ(Gift().NextGiftBoxId, std::nullopt);
    EXPECT_EQ(Screen(), "") << "no gift left: the button stays hidden";
    Button().Show();
    EXPECT_EQ(Screen(), "");
    EXPECT_THAT(_log.Of(engine::LogType::Error), ::testing::IsEmpty());
    EXPECT_THAT(_log.Of(engine::LogType::Exception), ::testing::IsEmpty());
}

TEST_F(PeriodicGiftScreensTest, TheButtonAndTheWindowTakeTurnsAndShowTheCountdown) {
    Start(ConfigText(R"({"GiftBoxs":[{"Id":"A","TimePeriodSeconds":3725,"SkinId":"","CoinsCount":1250}]})", TwoSkins));
    EXPECT_EQ(Screen(), "") << "nothing shows the button before the lobby does";
    Button().Show();
    EXPECT_EQ(Screen(), "button:1:2:05");

    // The countdown follows the wall clock, moved or running, every frame.
    MoveClock(seconds{3659} + milliseconds{500});
    RunFrames(1);
    EXPECT_EQ(Screen(), "button:1:05");
    RunFrames(60);
    EXPECT_EQ(Screen(), "button:1:04");
    MoveClock(seconds{60});
    RunFrames(1);
    EXPECT_EQ(Screen(), "button:0:04");

    Click("PeriodicGiftUI");
    EXPECT_EQ(Screen(), "window:0:04");
    Click("CloseButton");
    EXPECT_EQ(Screen(), "button:0:04");
    Click("PeriodicGiftUI");

    // Ready while the window is open; the button behind it is not updated.
    MoveClock(seconds{5});
    RunFrames(1);
    EXPECT_EQ(Screen(), "window:ready");
    Click("CloseButton");
    RunFrames(1);
    EXPECT_EQ(Screen(), "button:ready");

    // Opened, then closed without collecting: the gift is still there, the reward hidden again.
    Click("PeriodicGiftUI");
    Click("OpenButton");
    EXPECT_EQ(Screen(), "reward:1 250");
    Click("CloseButton");
    EXPECT_EQ(_run->coins.CoinsCount, 0);
    Click("PeriodicGiftUI");
    EXPECT_EQ(Screen(), "window:ready");
    Click("OpenButton");
    Click("CollectButton");
    EXPECT_EQ(_run->coins.CoinsCount, 1250);
    EXPECT_EQ(Screen(), "");
}

TEST_F(PeriodicGiftScreensTest, ARestartBetweenTwoGiftsKeepsTheTimeAndTheNextBox) {
    Start(ConfigText(R"({"GiftBoxs":[{"Id":"A","TimePeriodSeconds":60,"SkinId":"","CoinsCount":10},)"
                     R"({"Id":"B","TimePeriodSeconds":7200,"SkinId":"ninja","CoinsCount":0}]})",
                     TwoSkins),
          {sys_days{year{2026} / 6 / 1} + hours{8}, minutes{120}});
    MoveClock(seconds{60});
    Button().Show();
    Click("PeriodicGiftUI");
    Click("OpenButton");
    Click("CollectButton");
    const engine::LocalDateTime collected = Gift().LastGiftCollectTime;
    EXPECT_EQ(_run->store.GetString("PeriodicGiftModel"),
              R"({"LastGiftCollectTime":"2026-06-01T10:01:00+02:00","NextGiftBoxId":"B"})");
    MoveClock(minutes{30});
    RunFrames(1);
    EXPECT_EQ(Screen(), "button:1:29:59") << "a frame later than half an hour";

    // Fifteen minutes with the game closed.
    Restart(minutes{15});
    EXPECT_EQ(Gift().LastGiftCollectTime, collected);
    EXPECT_EQ(Gift().NextGiftBoxId, "B");
    EXPECT_EQ(_run->coins.CoinsCount, 10);
    Button().Show();
    EXPECT_EQ(Screen(), "button:1:14:59");
    MoveClock(hours{1} + minutes{15});
    RunFrames(1);
    EXPECT_EQ(Screen(), "button:ready");
    Click("PeriodicGiftUI");
    Click("OpenButton");
    Click("CollectButton");
    EXPECT_THAT(*_run->skins.OwnedSkinIds, ::testing::ElementsAre("default", "ninja"));

    Restart(hours{24});
    EXPECT_EQ(Gift().NextGiftBoxId, std::nullopt);
    Button().Show();
    EXPECT_EQ(Screen(), "");
}

TEST_F(PeriodicGiftScreensTest, TheRewardShowsWhatTheBoxHolds) {
    struct Case {
        std::string box;
        std::string screen;
        std::optional<std::string> picture;  ///< the sprite shown, if any
    };
    const std::vector<Case> cases = {
        {R"({"Id":"A","TimePeriodSeconds":0,"SkinId":"ninja","CoinsCount":0})", "reward:+skin", "icon_ninja"},
        {R"({"Id":"A","TimePeriodSeconds":0,"SkinId":"ninja","CoinsCount":1000000})", "reward:1 000 000+skin",
         "icon_ninja"},
        {R"({"Id":"A","TimePeriodSeconds":0,"SkinId":"","CoinsCount":75})", "reward:75", std::nullopt},
        {R"({"Id":"A","TimePeriodSeconds":0,"CoinsCount":-3})", "reward:", std::nullopt},
        // A skin without a picture is still shown, without one.
        {R"({"Id":"A","TimePeriodSeconds":0,"SkinId":"ghost","CoinsCount":5})", "reward:5+skin", std::nullopt},
        // A record without an icon name has no picture to load.
        {R"({"Id":"A","TimePeriodSeconds":0,"SkinId":"plain","CoinsCount":5})", "reward:5+skin", std::nullopt},
    };
    _folder.Write("assets/sprites/icon_ninja.png", testsupport::PngHeader(32, 32));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        std::filesystem::remove_all(_folder.Path() / "data");
        Start(ConfigText(R"({"GiftBoxs":[)" + c.box + "]}", TwoSkins));
        Button().Show();
        Click("PeriodicGiftUI");
        Click("OpenButton");
        RunFrames(2);
        EXPECT_EQ(Screen(), c.screen);
        if (Shown("SkinReward")) {
            EXPECT_EQ(SkinPicture().Name, c.picture.value_or(""));
        }
        RunFrames(60);
        EXPECT_FLOAT_EQ(RewardAlpha(), 1.0f);
    }
    EXPECT_THAT(_log.Of(engine::LogType::Exception), ::testing::IsEmpty());
}

TEST_F(PeriodicGiftScreensTest, ASkinWithoutARecordFailsTheOpeningLoudlyAndHidingDuringALoadQuietly) {
    Start(ConfigText(R"({"GiftBoxs":[{"Id":"A","TimePeriodSeconds":0,"SkinId":"unknown","CoinsCount":5},)"
                     R"({"Id":"B","TimePeriodSeconds":0,"SkinId":"ninja","CoinsCount":5},)"
                     R"({"Id":"C","TimePeriodSeconds":0,"SkinId":"ghost","CoinsCount":5}]})",
                     TwoSkins));
    Button().Show();
    Click("PeriodicGiftUI");
    // The failure reaches whatever dispatched the click (the engine logs it there).
    try {
        Click("OpenButton");
        ADD_FAILURE() << "the opening did not fail";
    } catch (const util::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "OpenPeriodicGiftUI: the configuration has no skin 'unknown'");
    }
    RunFrames(60);
    EXPECT_EQ(RewardAlpha(), 0.0f) << "the reward does not fade in";
    Click("CollectButton");
    EXPECT_EQ(Gift().NextGiftBoxId, "B");

    // Closed while the icon loads: the flow ends without a word and the fade never starts.
    Click("PeriodicGiftUI");
    Click("OpenButton");
    Click("CloseButton");
    RunFrames(60);
    EXPECT_EQ(RewardAlpha(), 0.0f);
    EXPECT_EQ(Screen(), "button:ready");

    // Opened again to the end, then the next box's skin has no picture: none of the last one.
    _folder.Write("assets/sprites/icon_ninja.png", testsupport::PngHeader(32, 32));
    Click("PeriodicGiftUI");
    Click("OpenButton");
    RunFrames(2);
    EXPECT_EQ(SkinPicture().Name, "icon_ninja");
    Click("CollectButton");
    Click("PeriodicGiftUI");
    Click("OpenButton");
    RunFrames(2);
    EXPECT_EQ(Screen(), "reward:5+skin");
    EXPECT_EQ(SkinPicture().Name, "");
    EXPECT_THAT(_log.Of(engine::LogType::Exception), ::testing::IsEmpty());
    EXPECT_THAT(_log.Of(engine::LogType::Error), ::testing::IsEmpty());
}

TEST_F(PeriodicGiftScreensTest, WithoutGiftBoxesTheButtonNeverShows) {
    for (const std::string gifts : {R"({"GiftBoxs":[]})", R"({})"}) {
        std::filesystem::remove_all(_folder.Path() / "data");
        Start(ConfigText(gifts, TwoSkins));
        Button().Show();
        RunFrames(2);
        EXPECT_EQ(Screen(), "") << gifts;
    }
}

}  // namespace
}  // namespace progression
