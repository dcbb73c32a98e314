// The lobby played in the window: the program's lobby scene drawn by the windowed loop on the
// simulated clock, its screens opened, used and closed by clicks at their buttons' places on the
// screen, as a player's mouse would.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/Arguments.h"
#include "app/Product.h"
#include "app/Program.h"
#include "composition/Container.h"
#include "composition/DIService.h"
#include "config/ChestsConfig.h"
#include "config/RemoteConfigsService.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/UiAnimationPlayer.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/app/DebugCommands.h"
#include "engine/app/WebPageOpener.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/sdl/Window.h"
#include "engine/sdl/WindowedLoop.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "progression/ChestInChestsUI.h"
#include "progression/ChestsModel.h"
#include "progression/CoinsCounterUI.h"
#include "progression/CoinsModel.h"
#include "progression/EULAUI.h"
#include "progression/EulaHelper.h"
#include "progression/GameSettingsModel.h"
#include "progression/OpenChestsUI.h"
#include "progression/OpenPeriodicGiftUI.h"
#include "progression/PeriodicGiftModel.h"
#include "progression/PeriodicGiftUI.h"
#include "progression/ProjectNameUI.h"
#include "progression/SettingsUI.h"
#include "progression/SkinsModel.h"
#include "progression/SkinsShopElementUI.h"
#include "progression/SkinsShopUI.h"
#include "progression/ThreeKeysTopUI.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;

/// A hidden portrait window around the program, on the simulated clock, showing the lobby.
class LobbyWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            window.emplace(engine::sdl::WindowOptions{.Width = 270, .Height = 480, .Hidden = true, .VSync = false});
        } catch (const engine::sdl::NoDisplayError& error) {
            GTEST_SKIP() << error.what();
        }
        DescribeProduct();
        engine::ConsoleLog::SetEcho(false);
        console.emplace();
        program.emplace(ParseArguments({"--data-dir", (data.Path() / "data").string()}),
                        engine::EngineOptions{.RealTime = false, .TargetFrameRate = 60});
        loop.emplace(*window, program->Engine());
        loop->SetOverlay(&program->Engine().Gui());
        program->LoadFirstScene();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ASSERT_TRUE(RunUntil([&] { return World().ActiveScene().Name() == "LobbyScene" && Lobby("PlayButton"); }, 300));
        Frames(2);  // the lobby's first frame: its screens' start steps
    }

    void TearDown() override {
        loop.reset();
        program.reset();
        window.reset();
        engine::ApplicationInfo::SetDataFolder({});
        engine::ConsoleLog::SetEcho(true);
        if (console) {
            EXPECT_EQ(console->Of(engine::LogType::Error), std::vector<std::string>{});
            EXPECT_EQ(console->Of(engine::LogType::Exception), std::vector<std::string>{});
        }
    }

    engine::World& World() { return program->Engine().GetWorld(); }

    template <class T>
    T& Model() {
        return program->RootService()->RootContainer()->Locate<T>();
    }

    void Frame() {
        program->RunFrame([this] { loop->RunFrame(); });
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }

    bool RunUntil(const std::function<bool()>& done, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    /// The one component of type `T` in the world (hidden ones too), or null.
    template <class T>
    T* Single() {
        const auto found = World().FindObjectsOfType<T>(true);
        EXPECT_LE(found.size(), 1u) << "more than one";
        return found.empty() ? nullptr : found.front();
    }

    template <class T>
    bool Shown() {
        const T* screen = Single<T>();
        return screen && screen->Owner().ActiveInHierarchy();
    }

    void PushMouse(Uint32 type, const engine::Vector2& screen) {
        const engine::ui::WindowMetrics metrics = window->Metrics();
        const engine::Vector2 point = engine::Vector2(screen.x, metrics.Pixels.y - screen.y) / metrics.PixelsPerPoint();
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(window->Native());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = static_cast<Sint32>(point.x);
        event.button.y = static_cast<Sint32>(point.y);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    /// Clicks the middle of `button`'s rectangle as shown and runs the frame that takes the click.
    void Click(const engine::ui::Button* button) {
        ASSERT_NE(button, nullptr);
        const auto* rect = button->Owner().GetComponent<engine::ui::RectTransform>();
        ASSERT_NE(rect, nullptr);
        const auto corners = rect->ScreenCorners();
        const engine::Vector2 at = (corners[0] + corners[1] + corners[2] + corners[3]) / 4.0f;
        PushMouse(SDL_MOUSEBUTTONDOWN, at);
        PushMouse(SDL_MOUSEBUTTONUP, at);
        Frame();
    }

    /// The shown buttons named `name` under an object named `parent`.
    std::vector<engine::ui::Button*> ShownButtons(const std::string& parent, const std::string& name) {
        std::vector<engine::ui::Button*> out;
        for (engine::ui::Button* button : World().FindObjectsOfType<engine::ui::Button>()) {
            const engine::Transform* above = button->GetTransform().Parent();
            while (above && above->Owner().Name() != parent) above = above->Parent();
            if (above && button->Owner().Name() == name && button->Owner().ActiveInHierarchy()) out.push_back(button);
        }
        return out;
    }

    engine::ui::Button* ShownButton(const std::string& parent, const std::string& name) {
        const auto found = ShownButtons(parent, name);
        EXPECT_LE(found.size(), 1u) << parent << '/' << name;
        return found.empty() ? nullptr : found.front();
    }

    /// A button of the lobby's own canvas.
    engine::ui::Button* Lobby(const std::string& name) { return ShownButton("LobbyCanvas", name); }

    static std::string TextUnder(const engine::ui::Button& button) {
        const auto* text = button.Owner().GetComponentInChildren<engine::ui::Text>();
        return text ? text->Content : std::string("<no text>");
    }

    testsupport::TempFolder data{"ovandrel-lobby-window"};
    std::optional<testsupport::ConsoleCapture> console;
    std::optional<engine::sdl::Window> window;
    std::optional<Program> program;
    std::optional<engine::sdl::WindowedLoop> loop;
};

TEST_F(LobbyWindowTest, TheLobbyStartsWithTheCountersAndTheGiftButtonAndEveryScreenHidden) {
    Frames(5);
    EXPECT_TRUE(Shown<progression::CoinsCounterUI>());
    EXPECT_TRUE(Shown<progression::ThreeKeysTopUI>());
    EXPECT_TRUE(Shown<progression::PeriodicGiftUI>());
    EXPECT_TRUE(Shown<progression::EULAUI>());
    EXPECT_TRUE(Shown<progression::ProjectNameUI>());
    EXPECT_FALSE(Shown<progression::SkinsShopUI>());
    EXPECT_FALSE(Shown<progression::OpenChestsUI>());
    EXPECT_FALSE(Shown<progression::SettingsUI>());
    EXPECT_FALSE(Shown<progression::OpenPeriodicGiftUI>());
    for (const char* name : {"ShopButton", "ChestsButton", "SettingsButton", "RefreshButton"}) {
        EXPECT_NE(Lobby(name), nullptr) << name;
    }
    // The debug command opens a screen as its button does.
    engine::DebugCommands::Shared().Execute("OpenScreen settings");
    Frame();
    EXPECT_TRUE(Shown<progression::SettingsUI>());
}

TEST_F(LobbyWindowTest, TheShopBuysARandomSkinWithTheCoinsGivenAndTheRouletteEndsOnTheBoughtTile) {
    auto& skins = Model<progression::SkinsModel>();
    auto& coins = Model<progression::CoinsModel>();
    const std::optional<std::int32_t> price = skins.NextRandomSkinPrice();
    ASSERT_TRUE(price.has_value());
    coins.AddCoins(*price);
    const std::int32_t before = coins.CoinsCount;

    Click(Lobby("ShopButton"));
    ASSERT_TRUE(RunUntil([&] { return Shown<progression::SkinsShopUI>(); }, 30));
    auto& shop = *Single<progression::SkinsShopUI>();
    Frames(10);
    ASSERT_FALSE(shop.Tiles().empty());
    Click(ShownButton("SkinsShop", "BuyButton"));
    ASSERT_TRUE(RunUntil([&] { return skins.ActiveSkinId != std::optional<std::string>("default"); }, 1200))
        << "the roulette did not end";
    const std::string bought = skins.ActiveSkinId.value_or("");
    EXPECT_TRUE(skins.IsOwned(bought));
    EXPECT_EQ(coins.CoinsCount, before - *price);
    // The roulette ends on the bought tile: it alone plays its bought highlight and sparkles.
    for (progression::SkinsShopElementUI* tile : shop.Tiles()) {
        SCOPED_TRACE(tile->SkinId());
        EXPECT_EQ(tile->Particles().IsPlaying(), tile->SkinId() == bought);
    }
    Frames(90);
    Click(ShownButton("SkinsShop", "CloseButton"));
    EXPECT_FALSE(Shown<progression::SkinsShopUI>());
    EXPECT_TRUE(Lobby("ShopButton")) << "the lobby is usable again";
}

TEST_F(LobbyWindowTest, TheChestsWindowOpensChestsWithKeysAndItsExtraKeysButtonGrantsMore) {
    auto& chests = Model<progression::ChestsModel>();
    auto& coins = Model<progression::CoinsModel>();
    const std::int32_t extra = Model<config::RemoteConfigsService>().ChestsConfig->CountAdditionalKeysPerAdShow;
    ASSERT_GT(extra, 0);
    chests.AddKey(1 - chests.KeysCount);
    Frames(150);  // the key flies into the row

    Click(Lobby("ChestsButton"));
    ASSERT_TRUE(RunUntil([&] { return Shown<progression::OpenChestsUI>(); }, 30));
    Frames(10);
    auto& window = *Single<progression::OpenChestsUI>();
    ASSERT_EQ(window.allChestUI.size(), 9u);
    const auto openable = [&] {
        std::vector<engine::ui::Button*> out;
        for (engine::ui::Button* tile : ShownButtons("ChestsWindow", "ChestTile")) {
            if (tile->IsInteractable()) out.push_back(tile);
        }
        return out;
    };
    ASSERT_EQ(openable().size(), 1u) << "one key, one chest to open";
    const std::int32_t coinsBefore = coins.CoinsCount;
    Click(openable().front());
    Frames(60);
    EXPECT_EQ(chests.KeysCount, 0);
    EXPECT_EQ(window.GeneratedChests().size(), 8u);
    EXPECT_TRUE(openable().empty());
    EXPECT_GE(coins.CoinsCount, coinsBefore);

    Click(ShownButton("ChestsWindow", "GetMoreKeysButton"));
    EXPECT_EQ(chests.KeysCount, extra);
    Frames(150);
    ASSERT_EQ(openable().size(), static_cast<std::size_t>(std::min(extra, 8)));
    for (int i = 0; i < std::min(extra, 8); ++i) {
        Click(openable().front());
        Frames(60);
    }
    EXPECT_EQ(chests.KeysCount, std::max(0, extra - 8));
    EXPECT_EQ(window.GeneratedChests().size(), static_cast<std::size_t>(8 - std::min(extra, 8)));

    Click(ShownButton("ChestsWindow", "NextButton"));
    EXPECT_FALSE(Shown<progression::OpenChestsUI>());
}

TEST_F(LobbyWindowTest, TheSettingsFlipEachSwitchAndCloseByTheirButton) {
    auto& settings = Model<progression::GameSettingsModel>();
    Click(Lobby("SettingsButton"));
    ASSERT_TRUE(RunUntil([&] { return Shown<progression::SettingsUI>(); }, 30));
    const struct {
        const char* button;
        bool progression::GameSettingsModel::*state;
    } switches[] = {{"SoundButton", &progression::GameSettingsModel::SoundEnabled},
                    {"MusicButton", &progression::GameSettingsModel::MusicEnabled},
                    {"VibrationButton", &progression::GameSettingsModel::VibroEnabled}};
    for (const auto& s : switches) {
        SCOPED_TRACE(s.button);
        engine::ui::Button* button = ShownButton("SettingsUI", s.button);
        ASSERT_NE(button, nullptr);
        const bool was = settings.*s.state;
        EXPECT_EQ(TextUnder(*button), was ? "ON" : "OFF");
        Click(button);
        EXPECT_EQ(settings.*s.state, !was);
        EXPECT_EQ(TextUnder(*button), was ? "OFF" : "ON");
    }
    Click(ShownButton("SettingsUI", "CloseButton"));
    EXPECT_FALSE(Shown<progression::SettingsUI>());
    // Stored for the next start.
    engine::PreferenceStore store(data.Path() / "data" / engine::PreferenceStore::FileName);
    const std::string stored = store.GetString("GameSettingsModel");
    EXPECT_NE(stored.find(settings.SoundEnabled ? "\"SoundEnabled\":true" : "\"SoundEnabled\":false"),
              std::string::npos)
        << stored;
}

TEST_F(LobbyWindowTest, AGiftReadyAfterMovingTheClockOpensInItsWindowAndIsCollected) {
    auto& gift = Model<progression::PeriodicGiftModel>();
    ASSERT_TRUE(gift.GiftAvailable());
    const std::optional<std::string> box = gift.NextGiftBoxId;
    EXPECT_FALSE(gift.GiftReady());
    engine::DebugCommands::Shared().Execute("ClockOffset 86400");
    ASSERT_TRUE(RunUntil([&] { return ShownButton("GiftButtonCanvas", "PeriodicGiftUI") && gift.GiftReady(); }, 60));
    Frames(5);

    Click(ShownButton("GiftButtonCanvas", "PeriodicGiftUI"));
    ASSERT_TRUE(RunUntil([&] { return Shown<progression::OpenPeriodicGiftUI>(); }, 30));
    EXPECT_FALSE(Shown<progression::PeriodicGiftUI>()) << "the window takes the button's place";
    ASSERT_TRUE(RunUntil([&] { return ShownButton("OpenPeriodicGiftUI", "OpenButton") != nullptr; }, 60));
    Click(ShownButton("OpenPeriodicGiftUI", "OpenButton"));
    ASSERT_TRUE(RunUntil([&] { return ShownButton("OpenPeriodicGiftUI", "CollectButton") != nullptr; }, 300));
    Frames(60);
    Click(ShownButton("OpenPeriodicGiftUI", "CollectButton"));
    EXPECT_FALSE(Shown<progression::OpenPeriodicGiftUI>());
    EXPECT_NE(gift.NextGiftBoxId, box) << "the box was collected";
    if (gift.GiftAvailable()) {
        EXPECT_TRUE(RunUntil([&] { return Shown<progression::PeriodicGiftUI>(); }, 30)) << "the button is back";
    }
}

TEST_F(LobbyWindowTest, TheLicenceLinkOpensTheAgreementAndRemembersIt) {
    const fs::path runs = data.Path() / "runs";
    fs::create_directories(runs);
    const fs::path script = data.Path() / "record-opener";
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" > \"" << runs.string() << "/$$.part\"\nmv \"" << runs.string()
                          << "/$$.part\" \"" << runs.string() << "/$$\"\n";
    fs::permissions(script, fs::perms::owner_all);
    engine::WebPageOpener::SetOpenerProgram(script.string());
    struct Restore {
        ~Restore() { engine::WebPageOpener::SetOpenerProgram({}); }
    } restore;

    EXPECT_FALSE(progression::EulaHelper::IsEulaOpened());
    Click(ShownButton("EULAUI", "EulaButton"));
    EXPECT_TRUE(progression::EulaHelper::IsEulaOpened());
    // The opener runs on its own; wait a bounded while for its record.
    std::vector<std::string> opened;
    for (int i = 0; i < 1000 && opened.empty(); ++i) {
        for (const auto& entry : fs::directory_iterator(runs)) {
            if (entry.path().extension() == ".part") continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) opened.push_back(line);
        }
        if (opened.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], progression::EulaHelper::EulaUrl());
    EXPECT_NE(opened[0].find("/en/eula/"), std::string::npos);
}

}  // namespace
}  // namespace app
