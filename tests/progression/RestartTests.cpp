#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/PeriodicGiftConfig.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "progression/ChestsModel.h"
#include "progression/CoinsModel.h"
#include "progression/GameSettingsModel.h"
#include "progression/ModelsTestSupport.h"
#include "progression/PeriodicGiftModel.h"
#include "progression/SkinsModel.h"
#include "progression/SkinsShopFixture.h"
#include "progression/SkinsTestSupport.h"

// Each test runs a player's action in a child process that ends itself with `_exit` (no
// destructor runs, the store writes nothing more) at the worst moment, then reads the preference
// file the child left, as the next start of the game would.

namespace progression {
namespace {

namespace fs = std::filesystem;

/// How a child run ended.
enum class Ended {
    /// Right after the save it was to stop at reached the file.
    AfterTheSave = 10,
    /// When the action returned, without a stop at a save.
    AfterTheAction = 11,
};

constexpr int ChildFailed = 12;

/// What a child runs: the store to watch and the action.
struct Armed {
    engine::PreferenceStore* store = nullptr;
    std::function<void()> action;
};

/// Forks a child that runs `prepare` (start-up: not counted), then the action it returns, and
/// ends the child with `_exit` right after the `stopAfterSave`-th save of the action reaches the
/// file (0: at no save), or when the action returns. Waits for the child; how it ended, or a test
/// failure.
void RunInChild(int stopAfterSave, const std::function<Armed()>& prepare, Ended& ended) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            Armed armed = prepare();
            int saves = 0;
            armed.store->Saved().Subscribe([&] {
                if (++saves == stopAfterSave) _exit(static_cast<int>(Ended::AfterTheSave));
            });
            armed.action();
            _exit(static_cast<int>(Ended::AfterTheAction));
        } catch (...) {
            _exit(ChildFailed);
        }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    const int code = WEXITSTATUS(status);
    ASSERT_TRUE(code == static_cast<int>(Ended::AfterTheSave) || code == static_cast<int>(Ended::AfterTheAction))
        << "the child failed with " << code;
    ended = static_cast<Ended>(code);
}

/// The stored documents, key by key.
using Documents = std::map<std::string, std::string>;

/// The documents, a line each.
std::string Lines(const Documents& documents) {
    std::string lines;
    for (const auto& [key, text] : documents) lines += "\n  " + key + ": " + text;
    return lines;
}

/// Every model of the player, made and loaded as the root container makes them.
struct Player {
    explicit Player(const config::RemoteConfigsService& configs)
        : skins(coins, configs), chests(configs, skins, coins), gift(configs, coins, skins) {
        for (BaseModel* model : std::vector<BaseModel*>{&coins, &settings, &skins, &chests, &gift}) model->Load();
    }
    CoinsModel coins;
    GameSettingsModel settings;
    SkinsModel skins;
    ChestsModel chests;
    PeriodicGiftModel gift;
};

/// A player with 300 coins, three keys, the default skin and the first gift of the chain to
/// collect, on a store in a temporary folder.
class RestartTest : public testing::ModelsTest {
protected:
    RestartTest() {
        Configs().SkinCollection =
            testing::SkinCollection({{"default"}, {"ninja", 1, false, 120}, {"pirate", 1, false, 80}}, {100, 200});
        using Box = config::PeriodicGiftConfig::PeriodicGiftBoxConfig;
        auto gifts = std::make_shared<config::PeriodicGiftConfig>();
        Box first;
        first.Id = "gift_1";
        first.TimePeriodSeconds = 60.0f;
        first.CoinsCount = 50;
        first.SkinId = "pirate";
        Box second;
        second.Id = "gift_2";
        second.TimePeriodSeconds = 60.0f;
        second.CoinsCount = 20;
        gifts->GiftBoxs = std::vector<Box>{first, second};
        Configs().PeriodicGiftConfig = gifts;
    }

    /// Gives the store file the player's documents and nothing else.
    void Seed() const {
        for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(StoreFile().string() + suffix);
        Session([](engine::PreferenceStore& store) {
            store.SetString("CoinsModel", R"({"CoinsCount":300})");
            store.SetString("GameSettingsModel", R"({"SoundEnabled":true,"MusicEnabled":true,"VibroEnabled":true})");
            store.SetString("SkinsModel",
                            R"({"OwnedSkinIds":["default"],"ActiveSkinId":"default","RandomOpenCount":0})");
            store.SetString("ChestsModel", R"({"KeysCount":3,"OpenedChestsCount":4})");
            store.SetString("PeriodicGiftModel", std::string(R"({"LastGiftCollectTime":")") +
                                                     testing::MarchMorningText + R"(","NextGiftBoxId":"gift_1"})");
            store.Save();
        });
    }

    /// Every document of the store file, read by a fresh store.
    Documents Stored() const {
        Documents documents;
        for (const char* key : {"CoinsModel", "GameSettingsModel", "SkinsModel", "ChestsModel", "PeriodicGiftModel"}) {
            documents[key] = StoredText(key).value_or("(none)");
        }
        return documents;
    }

    /// Starts from the seeded documents and runs `action` on the player in a child that stops
    /// after the action's `stopAfterSave`-th save.
    void Run(int stopAfterSave, const std::function<void(Player&)>& action, Ended& ended) {
        Seed();
        RunInChild(
            stopAfterSave,
            [&] {
                auto store = std::make_shared<engine::PreferenceStore>(StoreFile());
                auto scope = std::make_shared<engine::PreferenceStore::Scope>(*store);
                auto player = std::make_shared<Player>(Configs());
                return Armed{store.get(), [store, scope, player, &action] { action(*player); }};
            },
            ended);
    }
};

TEST_F(RestartTest, AStopAtAnySaveOfAnActionLeavesItWhollyDoneOrNotDoneAtAll) {
    struct Case {
        const char* name;
        std::function<void(Player&)> action;
    };
    const std::vector<Case> cases = {
        {"a random skin bought", [](Player& p) { p.skins.BuyNextRandomSkin(); }},
        {"a skin bought at its price", [](Player& p) { p.skins.BuyNewSkin("ninja"); }},
        {"a chest of coins opened",
         [](Player& p) {
             p.chests.OpenChest({false, "", 40});
         }},
        {"a chest of a skin opened",
         [](Player& p) {
             p.chests.OpenChest({true, "ninja", 0});
         }},
        {"a gift of coins and a skin collected", [](Player& p) { p.gift.CollectGift(); }},
        {"a setting toggled", [](Player& p) { p.settings.ChangeMusic(false); }},
    };
    Seed();
    const Documents before = Stored();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ended ended{};
        Run(0, c.action, ended);
        ASSERT_EQ(ended, Ended::AfterTheAction);
        const Documents done = Stored();
        ASSERT_NE(done, before) << "the action changes the stored models";

        int stop = 0;
        do {
            ++stop;
            SCOPED_TRACE("stopped after save " + std::to_string(stop));
            Run(stop, c.action, ended);
            const Documents left = Stored();
            EXPECT_TRUE(left == before || left == done)
                << "left behind:" << Lines(left) << "\nbefore:" << Lines(before) << "\ndone:" << Lines(done);
            if (ended == Ended::AfterTheAction) {
                EXPECT_EQ(left, done);
            }
        } while (ended == Ended::AfterTheSave && !HasFailure());
    }
}

TEST_F(RestartTest, AGiftCollectedBeforeAStopCannotBeCollectedAgain) {
    for (int stop = 1; stop <= 3; ++stop) {
        SCOPED_TRACE("stopped after save " + std::to_string(stop));
        Ended ended{};
        Run(
            stop, [](Player& p) { p.gift.CollectGift(); }, ended);
        // The next start of the game collects what the chain offers.
        Session([&](engine::PreferenceStore&) {
            Player player(Configs());
            const bool collected = player.gift.NextGiftBoxId == "gift_2";
            EXPECT_EQ(player.coins.CoinsCount, collected ? 350 : 300);
            EXPECT_EQ(player.skins.IsOwned("pirate"), collected);
            player.gift.CollectGift();
            EXPECT_EQ(player.coins.CoinsCount, collected ? 370 : 350) << "one gift, given once";
        });
    }
}

/// The skins shop of the game run in a child process.
class SkinsShopRestartTest : public testing::SkinsShopTest {
protected:
    engine::ui::Button& BuyButton() { return *ShopObject("BuyButton").GetComponent<engine::ui::Button>(); }
};

TEST_F(SkinsShopRestartTest, AProcessEndedDuringARandomPurchaseLosesNothing) {
    // A stop after the purchase's first save, and one on the frame of the purchase, before the
    // shop shows it (the roulette's last highlight is still running).
    for (const int stopAfterSave : {1, 0}) {
        SCOPED_TRACE(stopAfterSave == 0 ? "stopped before the shop's update" : "stopped after the first save");
        _run.reset();
        fs::remove_all(_folder.Path() / "data");
        Ended ended{};
        RunInChild(
            stopAfterSave,
            [&] {
                Start({{"default"}, {"ninja"}, {"robot"}}, {100, 200}, 150);
                Shop().Show();
                RunFrames(1);
                return Armed{&_run->store, [this] {
                                 BuyButton().Press();
                                 for (int frame = 0; frame < 1000 && Model<SkinsModel>().RandomOpenCount == 0;
                                      ++frame) {
                                     RunFrames(1);
                                 }
                                 if (!ShopObject("UiBlocker").ActiveSelf()) _exit(ChildFailed);
                             }};
            },
            ended);
        ASSERT_EQ(ended, stopAfterSave == 0 ? Ended::AfterTheAction : Ended::AfterTheSave);

        Restart();
        const SkinsModel& skins = Model<SkinsModel>();
        ASSERT_TRUE(skins.OwnedSkinIds.has_value());
        ASSERT_EQ(skins.OwnedSkinIds->size(), 2u) << "the skin bought is kept";
        EXPECT_EQ(skins.RandomOpenCount, 1);
        EXPECT_EQ(Model<CoinsModel>().CoinsCount, 50) << "and paid for once";
        EXPECT_EQ(skins.ActiveSkinId, "default");
    }
}

}  // namespace
}  // namespace progression
