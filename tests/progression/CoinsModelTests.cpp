#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "progression/CoinsModel.h"
#include "progression/ModelsTestSupport.h"

namespace progression {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

using CoinsModelTest = testing::ModelsTest;

/// The (balance, change) pairs `coins` raises while it lives.
class CoinChanges {
public:
    explicit CoinChanges(CoinsModel& coins) {
        coins.CoinsChangedEvent.Subscribe(
            [this](std::int32_t balance, std::int32_t change) { Seen.emplace_back(balance, change); });
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> Seen;
};

TEST_F(CoinsModelTest, BalanceChangesAreRaisedAndSurviveARestart) {
    Session([&](engine::PreferenceStore& store) {
        CoinsModel coins;
        coins.Load();
        CoinChanges changes(coins);

        coins.AddCoins(250);
        coins.SpentCoins(40);

        EXPECT_THAT(changes.Seen, ElementsAre(Pair(250, 250), Pair(210, -40)));
        EXPECT_EQ(store.GetString("CoinsModel"), R"({"CoinsCount":210})");
        EXPECT_FALSE(store.HasUnsavedChanges());
    });

    Session([&](engine::PreferenceStore&) {
        CoinsModel coins;
        coins.Load();
        EXPECT_EQ(coins.CoinsCount, 210);
    });
}

TEST_F(CoinsModelTest, SpendingMoreThanTheBalanceLeavesItNegative) {
    StoreText("CoinsModel", R"({"CoinsCount":100})");

    Session([&](engine::PreferenceStore&) {
        CoinsModel coins;
        coins.Load();
        CoinChanges changes(coins);

        coins.SpentCoins(300);

        EXPECT_EQ(coins.CoinsCount, -200);
        EXPECT_THAT(changes.Seen, ElementsAre(Pair(-200, -300)));
    });

    EXPECT_EQ(StoredText("CoinsModel"), R"({"CoinsCount":-200})");
    Session([&](engine::PreferenceStore&) {
        CoinsModel coins;
        coins.Load();
        EXPECT_EQ(coins.CoinsCount, -200);
    });
}

TEST_F(CoinsModelTest, NegativeAmountsAreTakenAsTheyAre) {
    Session([&](engine::PreferenceStore&) {
        CoinsModel coins;
        coins.Load();
        CoinChanges changes(coins);

        coins.AddCoins(-30);
        coins.SpentCoins(-50);

        EXPECT_EQ(coins.CoinsCount, 20);
        EXPECT_THAT(changes.Seen, ElementsAre(Pair(-30, -30), Pair(20, 50)));
    });
    EXPECT_EQ(StoredText("CoinsModel"), R"({"CoinsCount":20})");
}

}  // namespace
}  // namespace progression
