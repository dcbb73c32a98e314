/*
 * Checks that the skins, chests and periodic gift models read their stored JSON documents back
 * into their fields, and what they hold when a member, a value or the whole document gives them
 * nothing to read. A test stores a document with StoreText, opens a Session, builds the models
 * inside it and calls Load, so a Session stands for one start of the program. The gift chain in
 * Configs() has to be set before Load, because the first box is taken from it. Problems met while
 * loading are read from Errors() after the session.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "config/JsonConventions.h"
#include "progression/ChestsModel.h"
#include "progression/CoinsModel.h"
#include "progression/ModelsTestSupport.h"
#include "progression/PeriodicGiftModel.h"
#include "progression/SkinsModel.h"

namespace progression {
namespace {

using testing::GiftChain;
using testing::MarchMorning;
using testing::MarchMorningText;
using ::testing::ElementsAre;

using StoredRewardModelsTest = testing::ModelsTest;

TEST_F(StoredRewardModelsTest, SkinsLoadAsStored) {
    const std::string text = R"({"OwnedSkinIds":["default","ninja"],"ActiveSkinId":"ninja","RandomOpenCount":3})";
    StoreText("SkinsModel", text);

    Session([&](engine::PreferenceStore& store) {
        CoinsModel coins;
        SkinsModel skins(coins, Configs());
        skins.Load();
        ASSERT_TRUE(skins.OwnedSkinIds.has_value());
        EXPECT_THAT(*skins.OwnedSkinIds, ElementsAre("default", "ninja"));
        EXPECT_EQ(skins.ActiveSkinId, "ninja");
        EXPECT_EQ(skins.RandomOpenCount, 3);
        // Together with the unsaved flag below, the unchanged text shows that loading a complete
        // document does not write it back.
        EXPECT_EQ(store.GetString("SkinsModel"), text);
        EXPECT_FALSE(store.HasUnsavedChanges());
    });
}

TEST_F(StoredRewardModelsTest, SkinsDocumentWithoutMembersLeavesThemAbsent) {
    // One member is an explicit null and OwnedSkinIds is missing altogether. Both must end as
    // nullopt without an error, and the count beside them still loads.
    StoreText("SkinsModel", R"({"ActiveSkinId":null,"RandomOpenCount":2})");

    Session([&](engine::PreferenceStore&) {
        CoinsModel coins;
        SkinsModel skins(coins, Configs());
        skins.Load();
        EXPECT_EQ(skins.OwnedSkinIds, std::nullopt);
        EXPECT_EQ(skins.ActiveSkinId, std::nullopt);
        EXPECT_EQ(skins.RandomOpenCount, 2);
    });
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

TEST_F(StoredRewardModelsTest, ChestsLoadAsStored) {
    StoreText("ChestsModel", R"({"OpenedChestsCount":7,"KeysCount":3})");

    Session([&](engine::PreferenceStore& store) {
        CoinsModel coins;
        SkinsModel skins(coins, Configs());
        ChestsModel chests(Configs(), skins, coins);
        chests.Load();
        EXPECT_EQ(chests.KeysCount, 3);
        EXPECT_EQ(chests.OpenedChestsCount, 7);
        EXPECT_FALSE(store.HasUnsavedChanges());
    });
}

TEST_F(StoredRewardModelsTest, GiftKeepsItsFirstTimeAndBoxOverLaterStarts) {
    Configs().PeriodicGiftConfig = GiftChain({"gift_one", "gift_two"});
    CoinsModel coins;
    SkinsModel skins(coins, Configs());
    // Nothing is stored yet, so this Load takes the clock's time and the first box, gift_one, and
    // leaves them stored for the next session.
    Session([&](engine::PreferenceStore&) { PeriodicGiftModel(Configs(), coins, skins).Load(); });

    // A later start, with another chain in the configuration.
    Clock().Advance(std::chrono::hours{30});
    Configs().PeriodicGiftConfig = GiftChain({"other"});
    Session([&](engine::PreferenceStore& store) {
        PeriodicGiftModel gift(Configs(), coins, skins);
        gift.Load();
        // The clock is 30 hours further on and the chain now starts with "other", so a Load that
        // began afresh would fail both checks.
        EXPECT_EQ(gift.LastGiftCollectTime, MarchMorning());
        EXPECT_EQ(gift.NextGiftBoxId, "gift_one");
        EXPECT_FALSE(store.HasUnsavedChanges());
    });
}

TEST_F(StoredRewardModelsTest, GiftWithoutNextBoxStaysWithout) {
    Configs().PeriodicGiftConfig = GiftChain({"gift_one"});
    // A stored null is a valid state meaning no next box. Load must not replace it with gift_one
    // from the chain.
    StoreText("PeriodicGiftModel",
              R"({"LastGiftCollectTime":"2025-12-31T23:59:59Z","NextGiftBoxId":null})");

    Session([&](engine::PreferenceStore&) {
        CoinsModel coins;
        SkinsModel skins(coins, Configs());
        PeriodicGiftModel gift(Configs(), coins, skins);
        gift.Load();
        EXPECT_EQ(config::JsonCodec<engine::LocalDateTime>::Format(gift.LastGiftCollectTime),
                  "2025-12-31T23:59:59+00:00");
        EXPECT_EQ(gift.NextGiftBoxId, std::nullopt);
    });
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

TEST_F(StoredRewardModelsTest, GiftWithUnreadableTimeTakesNowAndTheFirstBox) {
    Configs().PeriodicGiftConfig = GiftChain({"gift_one"});
    // One unreadable member discards the whole document: the stored gift_two is lost as well, and
    // the box comes from the chain.
    StoreText("PeriodicGiftModel", R"({"LastGiftCollectTime":"yesterday","NextGiftBoxId":"gift_two"})");

    Session([&](engine::PreferenceStore&) {
        CoinsModel coins;
        SkinsModel skins(coins, Configs());
        PeriodicGiftModel gift(Configs(), coins, skins);
        gift.Load();
        EXPECT_EQ(gift.LastGiftCollectTime, MarchMorning());
        EXPECT_EQ(gift.NextGiftBoxId, "gift_one");
    });
    // Stops here when nothing was reported, since front() on an empty vector is undefined.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors().front(),
              std::string(R"(Wrong json {"LastGiftCollectTime":"yesterday","NextGiftBoxId":"gift_two"})") +
                  " from key PeriodicGiftModel Exception:.LastGiftCollectTime: 'yesterday' is no ISO 8601 date-time");
}

}  // namespace
}  // namespace progression
