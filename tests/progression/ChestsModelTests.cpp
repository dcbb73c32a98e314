// The chests and keys of the player: what a window of chests holds, and what opening one does.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Random.h"
#include "progression/ChestsModel.h"
#include "progression/CoinsModel.h"
#include "progression/ModelsTestSupport.h"
#include "progression/SkinsModel.h"

namespace progression {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// The ends of the 32-bit range, used by the key cases that check that counting stops there instead
// of wrapping round.
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();

/// The chests record: coins from 10 to 49, the skin in the lifetime's chest `skinNumber`.
std::shared_ptr<const config::ChestsConfig> ChestsRecord(std::int32_t skinNumber, std::int32_t minCoins = 10,
                                                         std::int32_t maxCoins = 50) {
    auto record = std::make_shared<config::ChestsConfig>();
    record->MinCoins = minCoins;
    record->MaxCoins = maxCoins;
    record->GiveSkinInOpenedChestNumber = skinNumber;
    record->CountShowAdPerOneChestsWindow = 2;
    return record;
}

/// Skins "default" (owned from the start), "ninja" and "pirate" (weights 1 and 3) and "golden",
/// which is never drawn.
std::shared_ptr<const config::SkinCollectionConfig> SkinsRecord() {
    auto record = std::make_shared<config::SkinCollectionConfig>();
    // The list is optional and starts out absent, so it has to be created before the helper below
    // can append to it.
    record->Skins.emplace();
    const auto add = [&](const char* id, std::int32_t weight, bool excluded) {
        config::SkinConfig skin;
        skin.Id = id;
        skin.Probability = weight;
        skin.ExcludeFromRandomSkin = excluded;
        record->Skins->push_back(skin);
    };
    add("default", 1, false);
    add("ninja", 1, false);
    add("pirate", 3, false);
    // The highest weight of all belongs to the excluded skin, so a draw that ignored the exclusion
    // would soon show it.
    add("golden", 5, true);
    record->RandomSkinBuyCostProgression = std::vector<std::int32_t>{100, 200};
    return record;
}

// Takes the queue by value, so emptying it leaves the caller's queue alone. The front of the queue
// becomes index 0, which is what the positions in these tests refer to.
std::vector<ChestsModel::GeneratedChest> AsList(std::queue<ChestsModel::GeneratedChest> chests) {
    std::vector<ChestsModel::GeneratedChest> list;
    for (; !chests.empty(); chests.pop()) list.push_back(chests.front());
    return list;
}

/// Positions of the skin chests of a window.
std::vector<int> SkinPositions(const std::vector<ChestsModel::GeneratedChest>& chests) {
    std::vector<int> positions;
    for (std::size_t i = 0; i < chests.size(); ++i) {
        if (chests[i].IsSkin) positions.push_back(static_cast<int>(i));
    }
    return positions;
}

class ChestsModelTest : public testing::ModelsTest {
protected:
    // Sets a usable configuration for every test. A test that needs other chests replaces the
    // record, either before Game or inside its body.
    ChestsModelTest() {
        Configs().SkinCollection = SkinsRecord();
        Configs().ChestsConfig = ChestsRecord(5);
    }

    /// Runs `body` with the three models loaded from the store file, as one run of the game.
    template <class Body>
    void Game(Body&& body) {
        Session([&](engine::PreferenceStore&) {
            // The order follows the dependencies: skins need coins, and chests need both. All
            // three are new on each call, so anything carried from one call to the next must have
            // gone through the store.
            CoinsModel coins;
            coins.Load();
            SkinsModel skins(coins, Configs());
            skins.Load();
            ChestsModel chests(Configs(), skins, coins);
            chests.Load();
            body(chests, skins, coins);
        });
    }
};

// The expected position is skinNumber - openedBefore - 1 when that falls within 0 to 8. Otherwise
// the number is out of the window's reach and the place is random.
struct SkinPlaceCase {
    const char* name;
    std::int32_t skinNumber;  // GiveSkinInOpenedChestNumber
    std::int32_t openedBefore;
    int position;  // of the skin chest; -1 for a uniform one
    friend void PrintTo(const SkinPlaceCase& c, std::ostream* out) { *out << c.name; }
};

class ChestsSkinPlaceTest : public ChestsModelTest, public ::testing::WithParamInterface<SkinPlaceCase> {};

TEST_P(ChestsSkinPlaceTest, TheSkinChestSitsWhereTheLifetimeCountReachesItsNumber) {
    const SkinPlaceCase& c = GetParam();
    Configs().ChestsConfig = ChestsRecord(c.skinNumber);
    // The lifetime count is supplied through the saved document, so the model picks it up in its
    // normal load.
    StoreText("ChestsModel", R"({"KeysCount":0,"OpenedChestsCount":)" + std::to_string(c.openedBefore) + "}");
    std::set<int> positions;
    std::set<std::string> drawn;
    Game([&](ChestsModel& chests, SkinsModel&, CoinsModel&) {
        // Fixed seeds make the run repeatable. With nine equally likely places, 200 independent
        // windows would miss one of them with a chance below one in a billion, so the check for
        // all nine is a fair one.
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            engine::Random::Seed(seed);
            const auto window = AsList(chests.GenerateChests());
            ASSERT_EQ(window.size(), std::size_t{ChestsModel::MaxChestsCount});
            const std::vector<int> skin = SkinPositions(window);
            // Also guards the access to skin[0] below, which needs at least one element.
            ASSERT_EQ(skin.size(), 1u) << "one skin chest while skins are left (seed " << seed << ")";
            positions.insert(skin[0]);
            for (const auto& chest : window) {
                // Coin chests carry the skin's id too, so IsSkin, and not an empty id, tells the
                // two kinds apart.
                EXPECT_EQ(chest.SkinId, window[0].SkinId) << "every chest names the window's skin";
                EXPECT_GE(chest.CoinsReward, 10);
                EXPECT_LT(chest.CoinsReward, 50);
            }
            drawn.insert(window[0].SkinId);
        }
    });
    if (c.position >= 0) {
        // A single element means that the same place came up for every seed, so the position does
        // not depend on chance.
        EXPECT_EQ(positions, std::set<int>{c.position});
    } else {
        EXPECT_EQ(positions.size(), std::size_t{ChestsModel::MaxChestsCount}) << "a uniform place: all nine occur";
    }
    // "default" is missing because it is already owned, and "golden" because it is excluded.
    EXPECT_EQ(drawn, (std::set<std::string>{"ninja", "pirate"})) << "drawn among the skins not owned nor excluded";
}

// With number 20 and 11 chests opened, 20 - 11 - 1 = 8 is the last place. With number 10 and none
// opened the result is 9, just past the window. Numbers already reached, such as 5 after 5, give a
// negative result and so a random place.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChestsSkinPlaceTest,
    ::testing::Values(SkinPlaceCase{"SecondOfTheWindow", 5, 3, 1}, SkinPlaceCase{"FirstOfTheWindow", 1, 0, 0},
                      SkinPlaceCase{"LastOfTheWindow", 9, 0, 8}, SkinPlaceCase{"LastOfALaterWindow", 20, 11, 8},
                      SkinPlaceCase{"TooFarAhead", 20, 3, -1}, SkinPlaceCase{"JustOutOfReach", 10, 0, -1},
                      SkinPlaceCase{"NumberReachedBefore", 5, 5, -1}, SkinPlaceCase{"NumberPassed", 5, 6, -1},
                      SkinPlaceCase{"NoNumber", 0, 0, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// "golden" is still not owned, but it is excluded from the draw, so no skin is left. With 3 chests
// opened and number 5, the skin chest would otherwise sit at position 1.
TEST_F(ChestsModelTest, WithEveryRandomSkinOwnedTheWindowHoldsCoinsOnly) {
    StoreText("SkinsModel",
              R"({"OwnedSkinIds":["default","pirate","ninja"],"ActiveSkinId":"default","RandomOpenCount":2})");
    StoreText("ChestsModel", R"({"KeysCount":0,"OpenedChestsCount":3})");
    Game([&](ChestsModel& chests, SkinsModel&, CoinsModel&) {
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            engine::Random::Seed(seed);
            const auto window = AsList(chests.GenerateChests());
            ASSERT_EQ(window.size(), 9u);
            EXPECT_THAT(SkinPositions(window), IsEmpty());
            for (const auto& chest : window) EXPECT_EQ(chest.SkinId, "");
        }
    });
}

TEST_F(ChestsModelTest, CoinsComeFromTheConfiguredRangeAndAnEmptyRangeGivesItsLowerBound) {
    Game([&](ChestsModel& chests, SkinsModel&, CoinsModel&) {
        // The record is replaced after the models were built and loaded, so the model must read
        // the configuration when it generates a window and not keep an earlier copy.
        Configs().ChestsConfig = ChestsRecord(5, 10, 13);
        std::set<std::int32_t> seen;
        // Twenty windows of nine chests make 180 draws for three possible amounts, enough for each
        // of them to turn up.
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            engine::Random::Seed(seed);
            for (const auto& chest : AsList(chests.GenerateChests())) seen.insert(chest.CoinsReward);
        }
        EXPECT_EQ(seen, (std::set<std::int32_t>{10, 11, 12})) << "the upper bound is exclusive";

        // Equal bounds leave no value below the exclusive upper one, and the result is then the
        // lower bound.
        Configs().ChestsConfig = ChestsRecord(5, 30, 30);
        for (const auto& chest : AsList(chests.GenerateChests())) EXPECT_EQ(chest.CoinsReward, 30);
    });
}

TEST_F(ChestsModelTest, AWindowWithoutAChestsRecordFailsWithAnError) {
    // The record is removed before the models are made, yet building and loading them must still
    // succeed. Only the request for a window throws.
    Configs().ChestsConfig = nullptr;
    Game([&](ChestsModel& chests, SkinsModel&, CoinsModel&) {
        EXPECT_THROW(chests.GenerateChests(), util::NullReferenceException);
    });
}

TEST_F(ChestsModelTest, OpeningSpendsAKeyCountsTheChestAndHandsOutItsContents) {
    StoreText("ChestsModel", R"({"KeysCount":2,"OpenedChestsCount":4})");
    Game([&](ChestsModel& chests, SkinsModel& skins, CoinsModel& coins) {
        std::vector<std::pair<std::int32_t, std::int32_t>> keyEvents;
        chests.KeysChangedEvent.Subscribe(
            [&](std::int32_t count, std::int32_t diff) { keyEvents.emplace_back(count, diff); });
        // Chests are written out by hand here, so opening one does not depend on a window
        // generated earlier. The fields are the skin flag, the skin's id and the coins.
        chests.OpenChest({false, "ninja", 37});
        EXPECT_EQ(coins.CoinsCount, 37);
        EXPECT_THAT(*skins.OwnedSkinIds, ElementsAre("default")) << "a coins chest gives no skin";
        // This chest names both a skin and 25 coins, and the flag decides which of them is handed
        // out.
        chests.OpenChest({true, "ninja", 25});
        EXPECT_EQ(coins.CoinsCount, 37) << "a skin chest gives no coins";
        EXPECT_THAT(*skins.OwnedSkinIds, ElementsAre("default", "ninja"));
        // Each event carries the count after the change and the difference, so two keys go to 1
        // and then to 0.
        EXPECT_THAT(keyEvents, ElementsAre(Pair(1, -1), Pair(0, -1)));
    });
    // Two keys and four opened chests become none and six: each opening changes both counters by
    // one.
    EXPECT_EQ(StoredText("ChestsModel"), R"({"KeysCount":0,"OpenedChestsCount":6})");
    EXPECT_EQ(StoredText("CoinsModel"), R"({"CoinsCount":37})");
    EXPECT_THAT(Errors(), IsEmpty());
}

// The amount matters only for AddKey; spending always takes one key, so those rows leave it at 0.
struct KeysCase {
    const char* name;
    std::int32_t before;
    bool add;  // AddKey(amount), else SpentKey()
    std::int32_t amount;
    std::int32_t after;
    std::int32_t diff;
    friend void PrintTo(const KeysCase& c, std::ostream* out) { *out << c.name; }
};

class ChestsKeysTest : public ChestsModelTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(ChestsKeysTest, EveryKeyChangeIsRaisedAndSaved) {
    const KeysCase& c = GetParam();
    // The opened count of 7 is there to be left alone: a change of keys must not alter it, and the
    // saved text is compared whole.
    StoreText("ChestsModel", R"({"KeysCount":)" + std::to_string(c.before) + R"(,"OpenedChestsCount":7})");
    Game([&](ChestsModel& chests, SkinsModel&, CoinsModel&) {
        std::vector<std::pair<std::int32_t, std::int32_t>> events;
        chests.KeysChangedEvent.Subscribe(
            [&](std::int32_t count, std::int32_t diff) { events.emplace_back(count, diff); });
        if (c.add) {
            chests.AddKey(c.amount);
        } else {
            chests.SpentKey();
        }
        EXPECT_EQ(chests.KeysCount, c.after);
        // Exactly one event is expected for each change, even where the count stays the same, as
        // when no keys are added.
        EXPECT_THAT(events, ElementsAre(Pair(c.after, c.diff)));
    });
    EXPECT_EQ(StoredText("ChestsModel"), R"({"KeysCount":)" + std::to_string(c.after) + R"(,"OpenedChestsCount":7})");
}

// The difference is the change that took effect, not the one asked for: adding 5 to Max - 1 stops
// at Max and reports 1, and spending at Min reports 0. The count has no floor at zero, so spending
// without keys gives -1.
INSTANTIATE_TEST_SUITE_P(Cases, ChestsKeysTest,
                         ::testing::Values(KeysCase{"AddThree", 1, true, 3, 4, 3},
                                           KeysCase{"AddNone", 2, true, 0, 2, 0},
                                           KeysCase{"AddNegative", 2, true, -3, -1, -3},
                                           KeysCase{"SpendTheLast", 1, false, 0, 0, -1},
                                           KeysCase{"SpendWithoutKeys", 0, false, 0, -1, -1},
                                           KeysCase{"AddStopsAtTheTop", Max - 1, true, 5, Max, 1},
                                           KeysCase{"SpendStopsAtTheBottom", Min, false, 0, Min, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace progression
