/*
 * Checks how adding and spending coins changes the balance, what the change event reports and what
 * text lands in the preference store. The tests load a model inside a `Session`, attach a recorder
 * after loading, and compare its pairs with the balance. The stored result is then read back as
 * text or by a new model in a second session. Overspending and negative amounts pass straight
 * through; the limit on the balance is the range of a 32-bit integer.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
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
    // The handler captures `this`, so a recorder must not be copied or moved while the model can
    // still raise the event.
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

        // 0 + 250 gives 250, then 250 - 40 gives 210. Spending is reported as a negative change.
        EXPECT_THAT(changes.Seen, ElementsAre(Pair(250, 250), Pair(210, -40)));
        EXPECT_EQ(store.GetString("CoinsModel"), R"({"CoinsCount":210})");
        EXPECT_FALSE(store.HasUnsavedChanges());
    });

    // A new model in a second session has no other source for 210 than the stored text.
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

        // 100 - 300 gives -200 and the full -300 is reported, so a caller that wants to refuse a
        // purchase has to compare the balance first.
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

        // Adding -30 takes 0 to -30; spending -50 then adds 50 and ends at 20.
        coins.AddCoins(-30);
        coins.SpentCoins(-50);

        EXPECT_EQ(coins.CoinsCount, 20);
        EXPECT_THAT(changes.Seen, ElementsAre(Pair(-30, -30), Pair(20, 50)));
    });
    EXPECT_EQ(StoredText("CoinsModel"), R"({"CoinsCount":20})");
}

TEST_F(CoinsModelTest, TheBalanceStopsAtTheBoundsOfItsTypeAndTheEventTellsTheChangeMade) {
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    enum class Operation { Add, Spend };
    struct Case {
        std::string name;
        std::int32_t balance;
        Operation operation;
        std::int32_t coins;
        std::int32_t expectedBalance;
        // The change really made, not the amount asked for: adding 100 at `Max - 10` reports 10.
        // It is itself cut to the type's range, so going from `Min` to 0, a step of 2^31, reports
        // `Max`.
        std::int32_t expectedChange;
    };
    const std::vector<Case> cases = {
        {"add past the top", Max - 10, Operation::Add, 100, Max, 10},
        {"add the largest amount to the top", Max, Operation::Add, Max, Max, 0},
        {"add up to the top exactly", Max - 10, Operation::Add, 10, Max, 10},
        {"spend below the bottom", Min + 10, Operation::Spend, 100, Min, -10},
        {"spend the largest amount at the bottom", Min, Operation::Spend, Max, Min, 0},
        {"add the smallest amount at the bottom", Min, Operation::Add, Min, Min, 0},
        {"spend a negative amount past the top", Max - 1, Operation::Spend, -5, Max, 1},
        // Spending the smallest amount adds 2^31, which is one more than the largest change.
        {"spend the smallest amount from zero", 0, Operation::Spend, Min, Max, Max},
        {"spend the smallest amount from the bottom", Min, Operation::Spend, Min, 0, Max},
        {"spend the smallest amount from below zero", -5, Operation::Spend, Min, Max - 4, Max},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The starting balance comes from stored text, which reaches the extremes without relying
        // on the operations under test.
        StoreText("CoinsModel", R"({"CoinsCount":)" + std::to_string(c.balance) + "}");
        Session([&](engine::PreferenceStore&) {
            CoinsModel coins;
            coins.Load();
            CoinChanges changes(coins);

            if (c.operation == Operation::Add) {
                coins.AddCoins(c.coins);
            } else {
                coins.SpentCoins(c.coins);
            }

            EXPECT_EQ(coins.CoinsCount, c.expectedBalance);
            // Exactly one event is expected, even where the balance was already at its bound and
            // the change is 0.
            EXPECT_THAT(changes.Seen, ElementsAre(Pair(c.expectedBalance, c.expectedChange)));
        });
        EXPECT_EQ(StoredText("CoinsModel"), R"({"CoinsCount":)" + std::to_string(c.expectedBalance) + "}");
    }
}

}  // namespace
}  // namespace progression
