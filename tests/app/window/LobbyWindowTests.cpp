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
#include "app/window/ProgramWindowFixture.h"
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

/// The program in its window, showing the lobby.
class LobbyWindowTest : public ProgramWindowTest {
protected:
    LobbyWindowTest() : ProgramWindowTest("ovandrel-lobby-window") {}

    void SetUp() override {
        ProgramWindowTest::SetUp();
        // A skip in the base SetUp returns from that function only. Without a display `program` is
        // still empty here, and the World() call below would dereference it.
        if (IsSkipped()) return;
        // The scene name is tested first, so the button search runs only once the lobby is active.
        // The limit of 300 frames is 5 seconds of the simulated clock at 60 frames a second.
        ASSERT_TRUE(RunUntil([&] { return World().ActiveScene().Name() == "LobbyScene" && Lobby("PlayButton"); }, 300));
        Frames(2);  // the lobby's first frame: its screens' start steps
    }

    template <class T>
    T& Model() {
        // Hands out the instance held by the running program's root container. Tests must bind it
        // with `auto&`: changes then reach the screens, and later reads see what the program did.
        return program->RootService()->RootContainer()->Locate<T>();
    }

    template <class T>
    bool Shown() {
        // Single also finds components on hidden objects, so the answer comes from the hierarchy:
        // a screen counts as shown only while its object and all the objects above it are active.
        // A screen that does not exist gives false too.
        const T* screen = Single<T>();
        return screen && screen->Owner().ActiveInHierarchy();
    }

    using ProgramWindowTest::Click;
    /// Clicks `button`, which must be there.
    void Click(const engine::ui::Button* button) {
        // The failed assertion returns from this helper only, which avoids the null dereference;
        // the calling test goes on with its next line.
        ASSERT_NE(button, nullptr);
        // Picks the fixture's overload taking a reference. The using-declaration above keeps that
        // one visible, since a Click declared here would otherwise hide it.
        Click(*button);
    }

    /// A button of the lobby's own canvas.
    engine::ui::Button* Lobby(const std::string& name) { return ShownButton("LobbyCanvas", name); }

    static std::string TextUnder(const engine::ui::Button& button) {
        const auto* text = button.Owner().GetComponentInChildren<engine::ui::Text>();
        // The placeholder makes a button without a label fail the caller's comparison with a
        // readable message.
        return text ? text->Content : std::string("<no text>");
    }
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
    // Adds the full price on top of whatever the player holds, so the purchase does not depend on
    // the starting balance.
    coins.AddCoins(*price);
    // Read after the grant, so the later check demands that exactly the price was taken: a balance
    // of 20 and a price of 100 give 120 here and must end at 20.
    const std::int32_t before = coins.CoinsCount;

    Click(Lobby("ShopButton"));
    ASSERT_TRUE(RunUntil([&] { return Shown<progression::SkinsShopUI>(); }, 30));
    auto& shop = *Single<progression::SkinsShopUI>();
    Frames(10);
    ASSERT_FALSE(shop.Tiles().empty());
    Click(ShownButton("SkinsShop", "BuyButton"));
    // The active skin leaving "default" is the sign that the roulette is over. It gets up to 1200
    // frames, 20 simulated seconds.
    ASSERT_TRUE(RunUntil([&] { return skins.ActiveSkinId != std::optional<std::string>("default"); }, 1200))
        << "the roulette did not end";
    const std::string bought = skins.ActiveSkinId.value_or("");
    EXPECT_TRUE(skins.IsOwned(bought));
    EXPECT_EQ(coins.CoinsCount, before - *price);
    // The roulette ends on the bought tile: it alone plays its bought highlight and sparkles.
    for (progression::SkinsShopElementUI* tile : shop.Tiles()) {
        SCOPED_TRACE(tile->SkinId());
        // Comparing the two booleans checks both directions: the bought tile must be playing and
        // every other tile must not.
        EXPECT_EQ(tile->Particles().IsPlaying(), tile->SkinId() == bought);
    }
    Frames(90);
    Click(ShownButton("SkinsShop", "CloseButton"));
    // Click has already run the frame that takes the click, so the screen has to be hidden by the
    // end of that one frame.
    EXPECT_FALSE(Shown<progression::SkinsShopUI>());
    EXPECT_TRUE(Lobby("ShopButton")) << "the lobby is usable again";
}

TEST_F(LobbyWindowTest, TheChestsWindowOpensChestsWithKeysAndItsExtraKeysButtonGrantsMore) {
    auto& chests = Model<progression::ChestsModel>();
    auto& coins = Model<progression::CoinsModel>();
    const std::int32_t extra = Model<config::RemoteConfigsService>().ChestsConfig->CountAdditionalKeysPerAdShow;
    // With no extra keys the second half of the test would have nothing to open.
    ASSERT_GT(extra, 0);
    // Brings the count to exactly one whatever the stored start value is: with 3 keys it adds -2,
    // with none it adds 1.
    chests.AddKey(1 - chests.KeysCount);
    Frames(150);  // the key flies into the row

    Click(Lobby("ChestsButton"));
    ASSERT_TRUE(RunUntil([&] { return Shown<progression::OpenChestsUI>(); }, 30));
    Frames(10);
    auto& window = *Single<progression::OpenChestsUI>();
    ASSERT_EQ(window.allChestUI.size(), 9u);
    // Collects the tiles that would react to a click now. It is called afresh before each use,
    // because opening a chest or gaining keys changes which tiles are interactable.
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
    // Only a loss of coins fails here, so a chest that adds none to the balance passes.
    EXPECT_GE(coins.CoinsCount, coinsBefore);

    Click(ShownButton("ChestsWindow", "GetMoreKeysButton"));
    // The first chest used up the only key, so the total now equals the number granted.
    EXPECT_EQ(chests.KeysCount, extra);
    Frames(150);
    // Keys and unopened chests both limit this, and 8 of the 9 chests are left. With 3 extra keys
    // 3 tiles open, leaving 0 keys and 5 chests; with 10 all 8 open, leaving 2 keys and no chest.
    ASSERT_EQ(openable().size(), static_cast<std::size_t>(std::min(extra, 8)));
    for (int i = 0; i < std::min(extra, 8); ++i) {
        // The front tile is looked up again on each turn, since the one just opened drops out of
        // the list. The 60 frames after it give each opening one simulated second.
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
        // A pointer to member lets one loop read the matching flag of the same settings object for
        // each button.
        bool progression::GameSettingsModel::*state;
    } switches[] = {{"SoundButton", &progression::GameSettingsModel::SoundEnabled},
                    {"MusicButton", &progression::GameSettingsModel::MusicEnabled},
                    {"VibrationButton", &progression::GameSettingsModel::VibroEnabled}};
    for (const auto& s : switches) {
        SCOPED_TRACE(s.button);
        engine::ui::Button* button = ShownButton("SettingsUI", s.button);
        ASSERT_NE(button, nullptr);
        // Taken before the click, so the test holds whether the switch starts on or off.
        const bool was = settings.*s.state;
        EXPECT_EQ(TextUnder(*button), was ? "ON" : "OFF");
        Click(button);
        EXPECT_EQ(settings.*s.state, !was);
        EXPECT_EQ(TextUnder(*button), was ? "OFF" : "ON");
    }
    Click(ShownButton("SettingsUI", "CloseButton"));
    EXPECT_FALSE(Shown<progression::SettingsUI>());
    // Stored for the next start.
    engine::PreferenceStore store(DataFolder() / engine::PreferenceStore::FileName);
    // Reads the file through a second store while the program is still running, so the flipped
    // value must have been written by now and not just at shutdown.
    const std::string stored = store.GetString("GameSettingsModel");
    EXPECT_NE(stored.find(settings.SoundEnabled ? "\"SoundEnabled\":true" : "\"SoundEnabled\":false"),
              std::string::npos)
        << stored;
}

TEST_F(LobbyWindowTest, AGiftReadyAfterMovingTheClockOpensInItsWindowAndIsCollected) {
    auto& gift = Model<progression::PeriodicGiftModel>();
    ASSERT_TRUE(gift.GiftAvailable());
    // A copy of the id, kept to compare with the model's value after collecting.
    const std::optional<std::string> box = gift.NextGiftBoxId;
    EXPECT_FALSE(gift.GiftReady());
    // Moves the clock instead of running frames for the whole waiting time, which turns the gift
    // from available to ready.
    engine::DebugCommands::Shared().Execute("ClockOffset 86400");
    // Waits for the model and the button together, because the next click needs the button on
    // screen and the gift ready.
    ASSERT_TRUE(RunUntil([&] { return ShownButton("GiftButtonCanvas", "PeriodicGiftUI") && gift.GiftReady(); }, 60));
    Frames(5);

    Click(ShownButton("GiftButtonCanvas", "PeriodicGiftUI"));
    ASSERT_TRUE(RunUntil([&] { return Shown<progression::OpenPeriodicGiftUI>(); }, 30));
    EXPECT_FALSE(Shown<progression::PeriodicGiftUI>()) << "the window takes the button's place";
    // The window is shown before its buttons need be, so each button is waited for before it is
    // clicked; a null one would fail in Click.
    ASSERT_TRUE(RunUntil([&] { return ShownButton("OpenPeriodicGiftUI", "OpenButton") != nullptr; }, 60));
    Click(ShownButton("OpenPeriodicGiftUI", "OpenButton"));
    ASSERT_TRUE(RunUntil([&] { return ShownButton("OpenPeriodicGiftUI", "CollectButton") != nullptr; }, 300));
    Frames(60);
    Click(ShownButton("OpenPeriodicGiftUI", "CollectButton"));
    EXPECT_FALSE(Shown<progression::OpenPeriodicGiftUI>());
    EXPECT_NE(gift.NextGiftBoxId, box) << "the box was collected";
    // The button is expected back only if the model has another gift to offer.
    if (gift.GiftAvailable()) {
        EXPECT_TRUE(RunUntil([&] { return Shown<progression::PeriodicGiftUI>(); }, 30)) << "the button is back";
    }
}

TEST_F(LobbyWindowTest, TheLicenceLinkOpensTheAgreementAndRemembersIt) {
    const fs::path runs = Folder() / "runs";
    fs::create_directories(runs);
    const fs::path script = Folder() / "record-opener";
    // The script stands in for the browser and records the address it is given. It writes to a
    // ".part" name and then renames, so the loop below never reads a half-written record; `$$`,
    // the shell's process id, keeps runs apart. The temporary stream closes at the end of this
    // statement, so the script is complete before it is run.
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" > \"" << runs.string() << "/$$.part\"\nmv \"" << runs.string()
                          << "/$$.part\" \"" << runs.string() << "/$$\"\n";
    // A newly written file is not executable, and the script is started as a program.
    fs::permissions(script, fs::perms::owner_all);
    engine::WebPageOpener::SetOpenerProgram(script.string());
    struct Restore {
        // The opener setting is static and outlives this test. The destructor resets it even when
        // a failed assertion leaves the test early.
        ~Restore() { engine::WebPageOpener::SetOpenerProgram({}); }
    } restore;

    EXPECT_FALSE(progression::EulaHelper::IsEulaOpened());
    Click(ShownButton("EULAUI", "EulaButton"));
    EXPECT_TRUE(progression::EulaHelper::IsEulaOpened());
    // The opener runs on its own; wait a bounded while for its record.
    std::vector<std::string> opened;
    // The script is a separate process, so simulated frames would not wait for it. Real sleeps do,
    // up to 1000 times 10 ms, about 10 seconds, ending as soon as a record appears.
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
