/*
 * Checks how a skins model opens, buys, wears and draws skins against a coins model, and what both
 * leave in the store. Tests use the fixture's skin collection or set their own, store documents
 * where needed, and run their steps on models loaded inside a store session. Collection and
 * documents have to be in place before that session, because the models are built and loaded at
 * its start. Stored texts are read back after it has ended, and a second session on the same store
 * stands for a later start of the game.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "progression/CoinsModel.h"
#include "progression/ModelsTestSupport.h"
#include "progression/SkinsModel.h"
#include "progression/SkinsTestSupport.h"
#include "support/ConsoleCapture.h"
#include "util/Errors.h"

namespace progression {
namespace {

using ::testing::ElementsAre;
using testing::SkinCollection;

/// A store session with a coin balance and a skins model on it, loaded as a start of the game
/// would; the warnings logged are captured.
class SkinsModelTest : public testing::ModelsTest {
protected:
    SkinsModelTest() {
        // A test skin lists its id, draw weight, exclusion flag and price, so "golden" weighs 5,
        // is left out of draws and costs 900. The second list holds the prices of successive
        // random purchases.
        Configs().SkinCollection = SkinCollection(
            {{"default"}, {"ninja", 1, false, 150}, {"robot", 1}, {"golden", 5, true, 900}}, {100, 200, 300});
        // A fixed seed keeps the draws repeatable from run to run.
        engine::Random::Seed(1);
    }

    /// Runs `body` on freshly loaded models in a session of the store.
    void WithModels(const std::function<void(CoinsModel&, SkinsModel&)>& body) {
        Session([&](engine::PreferenceStore&) {
            // The coins come first because the skins model is built on them and spends from them.
            // Being locals, the two are destroyed in reverse order, and `body` must not keep the
            // references.
            CoinsModel coins;
            coins.Load();
            SkinsModel skins(coins, Configs());
            skins.Load();
            body(coins, skins);
        });
    }

    std::vector<std::string> Warnings() const { return _log.Of(engine::LogType::Warning); }

    testsupport::ConsoleCapture _log;
};

TEST_F(SkinsModelTest, ChangeOpenAndBuyRaiseTheirEventsAndSave) {
    WithModels([](CoinsModel& coins, SkinsModel& skins) {
        std::vector<std::string> opened;
        std::vector<std::string> worn;
        skins.NewSkinOpenedEvent.Subscribe([&](const std::string& id) { opened.push_back(id); });
        skins.SkinChangedEvent.Subscribe([&](const std::string& id) { worn.push_back(id); });

        skins.OpenNewSkin("robot");
        skins.ChangeSkin("golden");  // not owned: wearing does not check
        coins.AddCoins(100);
        skins.BuyNewSkin("ninja");  // costs 150 of a balance of 100

        // Buying raises the same event as opening. "golden" is missing here because wearing a skin
        // does not open it.
        EXPECT_THAT(opened, ElementsAre("robot", "ninja"));
        EXPECT_THAT(worn, ElementsAre("golden"));
        EXPECT_EQ(coins.CoinsCount, -50);
    });
    // "golden" is active without being in the owned list. The random count stays 0, since opening
    // or buying by id does not advance it.
    EXPECT_EQ(StoredText("SkinsModel"),
              R"({"OwnedSkinIds":["default","robot","ninja"],"ActiveSkinId":"golden","RandomOpenCount":0})");
    EXPECT_EQ(StoredText("CoinsModel"), R"({"CoinsCount":-50})");
}

TEST_F(SkinsModelTest, OwnedSkinIsOnlyWarnedAbout) {
    const std::vector<std::pair<const char*, std::function<void(SkinsModel&)>>> operations = {
        {"OpenNewSkin", [](SkinsModel& skins) { skins.OpenNewSkin("ninja"); }},
        {"BuyNewSkin", [](SkinsModel& skins) { skins.BuyNewSkin("ninja"); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        // A balance of 500 would cover the price of 150, so an unchanged balance shows that
        // ownership alone stops the purchase.
        StoreText("CoinsModel", R"({"CoinsCount":500})");
        const std::string stored = R"({"OwnedSkinIds":["default","ninja"],"ActiveSkinId":"ninja","RandomOpenCount":1})";
        StoreText("SkinsModel", stored);
        // The check below expects exactly one warning, so those of the previous operation must go.
        _log.lines.clear();
        WithModels([&](CoinsModel& coins, SkinsModel& skins) {
            int raised = 0;
            skins.NewSkinOpenedEvent.Subscribe([&](const std::string&) { ++raised; });
            operation(skins);
            EXPECT_EQ(raised, 0);
            EXPECT_EQ(coins.CoinsCount, 500);
            EXPECT_THAT(*skins.OwnedSkinIds, ElementsAre("default", "ninja"));
        });
        EXPECT_THAT(Warnings(), ElementsAre("Skin ninja already opened!!!"));
        EXPECT_EQ(StoredText("SkinsModel"), stored);
        EXPECT_EQ(StoredText("CoinsModel"), R"({"CoinsCount":500})");
    }
}

TEST_F(SkinsModelTest, BuyingAnUnknownSkinChangesNothing) {
    WithModels([](CoinsModel& coins, SkinsModel& skins) {
        // An id outside the collection has no price; the call throws and leaves both the coins and
        // the owned list as they were.
        EXPECT_THROW(skins.BuyNewSkin("pirate"), util::ArgumentException);
        EXPECT_EQ(coins.CoinsCount, 0);
        EXPECT_THAT(*skins.OwnedSkinIds, ElementsAre("default"));
    });
    EXPECT_EQ(StoredText("CoinsModel"), R"({"CoinsCount":0})");
}

TEST_F(SkinsModelTest, DocumentWithoutOwnedListStartsOneOnTheFirstSkin) {
    StoreText("SkinsModel", R"({"ActiveSkinId":"default","RandomOpenCount":0})");
    WithModels([](CoinsModel&, SkinsModel& skins) {
        // Without a list both questions answer false instead of failing. The first opened skin
        // then creates the list, and "default" is not added to it although it is the active skin.
        EXPECT_FALSE(skins.AllSkinsOpened());
        EXPECT_FALSE(skins.AllRandomSkinsOpened());
        skins.OpenNewSkin("robot");
        EXPECT_THAT(*skins.OwnedSkinIds, ElementsAre("robot"));
    });
}

TEST_F(SkinsModelTest, RandomDrawLeavesOutOwnedExcludedAndWeightless) {
    // "default" owned, "golden" excluded though heavy, "ninja" weighs nothing: only "robot" is left.
    Configs().SkinCollection = SkinCollection({{"default"}, {"ninja", 0}, {"robot", 2}, {"golden", 50, true}}, {100});
    WithModels([](CoinsModel&, SkinsModel& skins) {
        // A draw does not open the skin it returns, so the same one can come up again each time.
        for (int draw = 0; draw < 100; ++draw) ASSERT_EQ(skins.GetNextRandomSkinId(), "robot");
        skins.OpenNewSkin("robot");
        // The draw has two ways to come up empty: candidates whose weights are all zero make it
        // throw, while no candidate at all gives an empty result, as after "ninja" is opened.
        EXPECT_THROW(skins.GetNextRandomSkinId(), std::runtime_error) << "only a weightless candidate is left";
        skins.OpenNewSkin("ninja");
        EXPECT_EQ(skins.GetNextRandomSkinId(), std::nullopt);
    });
}

TEST_F(SkinsModelTest, EvenWeightsDrawEachSkinAboutHalfTheTime) {
    Configs().SkinCollection = SkinCollection({{"default"}, {"ninja", 1}, {"robot", 1}}, {100});
    WithModels([](CoinsModel&, SkinsModel& skins) {
        std::map<std::string, int> drawn;
        // The result can be dereferenced because both skins stay unowned throughout, so there is a
        // candidate for each draw.
        for (int draw = 0; draw < 4000; ++draw) ++drawn[*skins.GetNextRandomSkinId()];
        // The tolerance is 160 draws around 2000. The standard deviation of 4000 even draws is
        // about 32, so the margin is about five of them.
        EXPECT_NEAR(drawn["ninja"] / 4000.0, 0.5, 0.04);
        EXPECT_NEAR(drawn["robot"] / 4000.0, 0.5, 0.04);
    });
}

TEST_F(SkinsModelTest, RandomPurchaseFollowsThePriceProgressionWithoutLookingAtTheBalance) {
    Configs().SkinCollection =
        SkinCollection({{"default"}, {"ninja"}, {"robot"}, {"golden", 1, true}}, {100, 200, 300});
    WithModels([](CoinsModel& coins, SkinsModel& skins) {
        std::vector<std::pair<std::int32_t, std::int32_t>> spent;
        coins.CoinsChangedEvent.Subscribe(
            [&](std::int32_t balance, std::int32_t change) { spent.emplace_back(balance, change); });
        // The number of random purchases so far picks the price: 100 at count 0, 200 at count 1.
        EXPECT_EQ(skins.NextRandomSkinPrice(), 100);
        const std::string first = skins.BuyNextRandomSkin();
        EXPECT_EQ(skins.NextRandomSkinPrice(), 200);
        const std::string second = skins.BuyNextRandomSkin();
        // The draw decides which skin comes first, so the two are compared as a set.
        EXPECT_EQ(std::set<std::string>({first, second}), (std::set<std::string>{"ninja", "robot"}));
        // Each pair is the new balance and the change: 0 - 100 = -100, then -100 - 200 = -300.
        EXPECT_THAT(spent, ElementsAre(std::pair{-100, -100}, std::pair{-300, -200}));
        EXPECT_EQ(skins.RandomOpenCount, 2);
        EXPECT_TRUE(skins.AllRandomSkinsOpened());
        EXPECT_FALSE(skins.AllSkinsOpened()) << "the excluded skin is not owned";
        EXPECT_EQ(skins.ActiveSkinId, "default") << "buying does not put the skin on";
        skins.OpenNewSkin("golden");
        EXPECT_TRUE(skins.AllSkinsOpened());
    });
    // A later start finds everything the purchases changed.
    WithModels([](CoinsModel& coins, SkinsModel& skins) {
        // Opening "golden" by id cost nothing and did not count as a random purchase, so the
        // balance is still -300 and the count 2.
        EXPECT_EQ(coins.CoinsCount, -300);
        EXPECT_EQ(skins.RandomOpenCount, 2);
        EXPECT_EQ(skins.OwnedSkinIds->size(), 4u);
        EXPECT_TRUE(skins.AllSkinsOpened());
    });
}

TEST_F(SkinsModelTest, RandomPurchaseThatCannotBeMadeChangesNothing) {
    struct Case {
        const char* what;
        std::vector<testing::TestSkin> skins;
        // An empty optional stands for a configuration with no price list at all, which is not the
        // same as an empty list.
        std::optional<std::vector<std::int32_t>> progression;
        std::string stored;
    };
    // The first three cases have no price: count 1 points past a list of one, the list is absent,
    // or count -1 points before it. In the fourth the price of 200 exists but no skin can be
    // drawn, and in the last the price of 100 exists but the remaining weight is zero.
    const std::vector<Case> cases = {
        {"progression used up",
         {{"default"}, {"ninja"}},
         std::vector<std::int32_t>{100},
         R"({"OwnedSkinIds":["default"],"ActiveSkinId":"default","RandomOpenCount":1})"},
        {"no progression",
         {{"default"}, {"ninja"}},
         std::nullopt,
         R"({"OwnedSkinIds":["default"],"ActiveSkinId":"default","RandomOpenCount":0})"},
        {"count below zero",
         {{"default"}, {"ninja"}},
         std::vector<std::int32_t>{100},
         R"({"OwnedSkinIds":["default"],"ActiveSkinId":"default","RandomOpenCount":-1})"},
        {"every skin owned or excluded",
         {{"default"}, {"ninja"}, {"golden", 1, true}},
         std::vector<std::int32_t>{100, 200},
         R"({"OwnedSkinIds":["default","ninja"],"ActiveSkinId":"default","RandomOpenCount":1})"},
        {"only weightless skins left",
         {{"default"}, {"ninja", 0}},
         std::vector<std::int32_t>{100},
         R"({"OwnedSkinIds":["default"],"ActiveSkinId":"default","RandomOpenCount":0})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied into an object this test can change, so that the progression can also be left
        // out.
        auto collection = std::make_shared<config::SkinCollectionConfig>(*SkinCollection(c.skins, {}));
        collection->RandomSkinBuyCostProgression = c.progression;
        Configs().SkinCollection = collection;
        StoreText("CoinsModel", R"({"CoinsCount":1000})");
        StoreText("SkinsModel", c.stored);
        WithModels([](CoinsModel& coins, SkinsModel& skins) {
            // The failure may come from the price or from the draw, so any exception type will do.
            // What matters is that no coins are gone afterwards.
            EXPECT_ANY_THROW(skins.BuyNextRandomSkin());
            EXPECT_EQ(coins.CoinsCount, 1000);
        });
        // Comparing the whole text covers the owned list, the active skin and the random count
        // together.
        EXPECT_EQ(StoredText("SkinsModel"), c.stored);
        EXPECT_EQ(StoredText("CoinsModel"), R"({"CoinsCount":1000})");
    }
}

TEST_F(SkinsModelTest, OpenedStatesCompareWithTheCollection) {
    struct Case {
        std::vector<std::string> owned;
        bool allSkins;
        bool allRandom;
    };
    // Collection: default, ninja, robot, golden (excluded).
    const std::vector<Case> cases = {
        {{"default"}, false, false},
        {{"default", "ninja", "robot"}, false, true},
        {{"default", "ninja", "robot", "golden"}, true, true},
        {{"default", "golden", "old", "gone"}, true, false},  // a count comparison only
    };
    for (const Case& c : cases) {
        WithModels([&](CoinsModel&, SkinsModel& skins) {
            // Set directly on the model, so that ids outside the collection can be tried as well.
            skins.OwnedSkinIds = c.owned;
            EXPECT_EQ(skins.AllSkinsOpened(), c.allSkins) << ::testing::PrintToString(c.owned);
            EXPECT_EQ(skins.AllRandomSkinsOpened(), c.allRandom) << ::testing::PrintToString(c.owned);
        });
    }
}

}  // namespace
}  // namespace progression
