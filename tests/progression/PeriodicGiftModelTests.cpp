/*
 * Drives the periodic gift model with real coins and skins models, a preference store on a
 * temporary file and a clock that moves only when a test advances it. A test builds a chain of
 * boxes and passes it to the fixture, which opens the store and loads the three models. It then
 * moves the clock or writes the models' public fields, collects, and checks the balance, the owned
 * skins, the next box id and the text in the file. The store stays open throughout, so checks of
 * saved state read the file through a second store.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/PeriodicGiftConfig.h"
#include "progression/CoinsModel.h"
#include "progression/ModelsTestSupport.h"
#include "progression/PeriodicGiftModel.h"
#include "progression/SkinsModel.h"
#include "util/Errors.h"

namespace progression {
namespace {

using namespace std::chrono;
using Box = config::PeriodicGiftConfig::PeriodicGiftBoxConfig;
using ::testing::ElementsAre;

/// A gift chain of the given boxes.
std::shared_ptr<const config::PeriodicGiftConfig> Chain(std::vector<Box> boxes) {
    auto gifts = std::make_shared<config::PeriodicGiftConfig>();
    // The list is set even when `boxes` is empty, so a missing record has to be passed to `Start`
    // as a null pointer instead.
    gifts->GiftBoxs = std::move(boxes);
    return gifts;
}

// A box with every field set; `skin` stays optional so that an absent id and an empty one can be
// tested apart.
Box MakeBox(std::string id, float seconds, std::optional<std::string> skin, std::int32_t coins) {
    Box box;
    box.Id = std::move(id);
    box.TimePeriodSeconds = seconds;
    box.SkinId = std::move(skin);
    box.CoinsCount = coins;
    return box;
}

/// A player's coins, skins and gift chain, loaded from the test's store (which stays open).
class PeriodicGiftModelTest : public testing::ModelsTest {
protected:
    // Opens a new session on the same file, so a second call within a test loads what the first
    // one saved. The old objects go users first: the gift model works on the coins and skins
    // models, and the scope refers to the store. The new store must be current, and the gift
    // record assigned, before the models load.
    void Start(std::shared_ptr<const config::PeriodicGiftConfig> gifts) {
        gift.reset();
        skins.reset();
        coins.reset();
        _storeScope.reset();
        _store.reset();
        Configs().PeriodicGiftConfig = std::move(gifts);
        _store.emplace(StoreFile());
        _storeScope.emplace(*_store);
        coins.emplace();
        coins->Load();
        skins.emplace(*coins, Configs());
        skins->Load();
        gift.emplace(Configs(), *coins, *skins);
        gift->Load();
    }

    void Wait(engine::Duration span) { Clock().Advance(span); }

    // Declared in order of dependency, so that destruction, which runs in reverse, ends the gift
    // model first and the store last.
    std::optional<engine::PreferenceStore> _store;
    std::optional<engine::PreferenceStore::Scope> _storeScope;
    std::optional<CoinsModel> coins;
    std::optional<SkinsModel> skins;
    std::optional<PeriodicGiftModel> gift;
};

// With nothing stored, the first box is timed from the load at 09:30:05.25. A is collected 90 s
// later, at 09:31:35.25, so B is ready at 10:31:35.25.
TEST_F(PeriodicGiftModelTest, GivesTheChainInOrderEachBoxTimedFromTheCollectionBeforeIt) {
    Start(Chain({MakeBox("A", 60, "", 100), MakeBox("B", 3600, "pirate", 0)}));
    EXPECT_EQ(gift->NextGiftBoxId, "A");
    EXPECT_TRUE(gift->GiftAvailable());

    Wait(seconds{59});
    EXPECT_FALSE(gift->GiftReady());
    EXPECT_EQ(gift->TimeLeft(), seconds{1});
    Wait(seconds{1});
    EXPECT_TRUE(gift->GiftReady());
    EXPECT_EQ(gift->TimeLeft(), seconds{0});

    // Collected half a minute late: B's hour counts from the collection, not from A's readiness.
    Wait(seconds{30});
    EXPECT_EQ(gift->TimeLeft(), -seconds{30});
    gift->CollectGift();
    EXPECT_EQ(coins->CoinsCount, 100);
    EXPECT_EQ(gift->LastGiftCollectTime, Clock().Now());
    EXPECT_EQ(gift->NextGiftBoxId, "B");
    // Read from the file by a separate store, so this holds only if the collection itself saved.
    EXPECT_EQ(StoredText("PeriodicGiftModel"),
              R"({"LastGiftCollectTime":"2026-03-01T09:31:35.25+03:00","NextGiftBoxId":"B"})");

    Wait(seconds{3599});
    EXPECT_FALSE(gift->GiftReady());
    Wait(seconds{1});
    EXPECT_TRUE(gift->GiftReady());
    gift->CollectGift();
    EXPECT_EQ(coins->CoinsCount, 100) << "B gives no coins";
    EXPECT_THAT(*skins->OwnedSkinIds, ElementsAre("default", "pirate"));
    // An absent next id marks the end of the chain. The time left is then zero without the gift
    // being ready, so zero alone does not mean that something can be collected.
    EXPECT_EQ(gift->NextGiftBoxId, std::nullopt);
    EXPECT_FALSE(gift->GiftAvailable());
    EXPECT_FALSE(gift->GiftReady());
    EXPECT_EQ(gift->TimeLeft(), engine::Duration::zero());
    EXPECT_EQ(StoredText("PeriodicGiftModel"),
              R"({"LastGiftCollectTime":"2026-03-01T10:31:35.25+03:00","NextGiftBoxId":null})");
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

// Covers both a record with an empty list and no record at all.
TEST_F(PeriodicGiftModelTest, WithoutGiftBoxesThereIsNothingToWaitFor) {
    for (auto gifts : {Chain({}), std::shared_ptr<const config::PeriodicGiftConfig>()}) {
        Start(gifts);
        EXPECT_EQ(gift->NextGiftBoxId, std::nullopt);
        EXPECT_FALSE(gift->GiftAvailable());
        EXPECT_FALSE(gift->GiftReady());
        EXPECT_EQ(gift->TimeLeft(), engine::Duration::zero());
        EXPECT_EQ(gift->TimeLeftPretty(), "0:00");
    }
}

TEST_F(PeriodicGiftModelTest, GrantsOnlyWhatTheBoxHolds) {
    struct Case {
        Box box;
        std::int32_t coins;
        std::vector<std::string> skins;
    };
    // A negative count leaves the balance at 0 instead of taking 5 coins, and a skin already owned
    // is not listed twice.
    const std::vector<Case> cases = {
        {MakeBox("coins and skin", 0, "ninja", 250), 250, {"default", "ninja"}},
        {MakeBox("skin only", 0, "ninja", 0), 0, {"default", "ninja"}},
        {MakeBox("empty skin id", 0, "", 40), 40, {"default"}},
        {MakeBox("absent skin id", 0, std::nullopt, 40), 40, {"default"}},
        {MakeBox("negative coins", 0, std::nullopt, -5), 0, {"default"}},
        {MakeBox("owned skin", 0, "default", 10), 10, {"default"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(*c.box.Id);
        Start(Chain({c.box, MakeBox("after", 60, "", 0)}));
        // A fresh player for each case.
        coins->CoinsCount = 0;
        skins->OwnedSkinIds = std::vector<std::string>{"default"};
        // The file still names "after" as the next box from the previous case; without this line
        // that box would be collected instead of the case's own.
        gift->NextGiftBoxId = c.box.Id;

        gift->CollectGift();
        EXPECT_EQ(coins->CoinsCount, c.coins);
        EXPECT_EQ(*skins->OwnedSkinIds, c.skins);
        EXPECT_EQ(gift->NextGiftBoxId, "after");
    }
}

TEST_F(PeriodicGiftModelTest, ABoxTheConfigurationNoLongerHasIsAnErrorThatChangesNothing) {
    Start(Chain({MakeBox("A", 60, "", 100)}));
    // Stored by an earlier configuration whose chain had that box.
    _store->SetString("PeriodicGiftModel",
                      R"({"LastGiftCollectTime":"2026-01-01T00:00:00+00:00","NextGiftBoxId":"gone"})");
    _store->Save();
    // Only the gift model is rebuilt, so that its load reads the text just stored.
    gift.emplace(Configs(), *coins, *skins);
    gift->Load();
    // Taken after the load, so the comparison at the end covers only the calls below.
    const auto stored = StoredText("PeriodicGiftModel");

    // A next id is enough to count as available, even when no box matches it; the calls that need
    // the box throw.
    EXPECT_TRUE(gift->GiftAvailable());
    EXPECT_THROW(static_cast<void>(gift->GiftReady()), util::InvalidOperationException);
    EXPECT_THROW(static_cast<void>(gift->TimeLeft()), util::InvalidOperationException);
    EXPECT_THROW(static_cast<void>(gift->TimeLeftPretty()), util::InvalidOperationException);
    try {
        gift->CollectGift();
        ADD_FAILURE() << "collected a box that does not exist";
    } catch (const util::InvalidOperationException& error) {
        EXPECT_STREQ(error.what(), "PeriodicGiftModel: the configuration has no gift box 'gone'");
    }
    EXPECT_EQ(gift->NextGiftBoxId, "gone");
    EXPECT_EQ(coins->CoinsCount, 0);
    EXPECT_EQ(StoredText("PeriodicGiftModel"), stored);
}

// Minutes are never padded, and seconds are padded to two digits unless negative: 3725 s gives
// "1:2:05". Fractions are dropped, so "0:00" already shows with 999 ms to go. Negative spans never
// switch to days: 25 hours late gives "-25:0:00".
TEST_F(PeriodicGiftModelTest, TimeLeftPrettyShowsDaysAndHoursFromADayElseAClock) {
    struct Case {
        engine::Duration left;
        std::string text;
    };
    const std::vector<Case> cases = {
        {days{1} + hours{5} + minutes{10}, "1d:5h"},
        {days{2} + hours{5} + minutes{59} + seconds{59}, "2d:5h"},
        {days{1}, "1d:0h"},
        {hours{23} + minutes{59} + seconds{59}, "23:59:59"},
        {seconds{3725}, "1:2:05"},
        {seconds{3600}, "1:0:00"},
        {seconds{3599}, "59:59"},
        {seconds{65}, "1:05"},
        {seconds{59}, "0:59"},
        {seconds{10}, "0:10"},
        {seconds{9}, "0:09"},
        {milliseconds{999}, "0:00"},
        {seconds{0}, "0:00"},
        // Once ready the span is negative: truncated toward zero, signs on every part.
        {-milliseconds{999}, "0:00"},
        {-seconds{5}, "0:-5"},
        {-seconds{65}, "-1:-5"},
        {-seconds{3725}, "-1:-2:-5"},
        {-(days{1} + hours{1}), "-25:0:00"},
    };
    Start(Chain({MakeBox("A", 3 * 24 * 3600, "", 1)}));
    // Must equal the period of the box above.
    const auto period = days{3};
    for (const Case& c : cases) {
        // Solves for the collection time that leaves exactly `c.left`: for 65 s it lies 2 days
        // 23:58:55 before now, and for -65 s it lies 3 days and 65 s before.
        gift->LastGiftCollectTime = Clock().Now() + (c.left - period);
        ASSERT_EQ(gift->TimeLeft(), c.left);
        EXPECT_EQ(gift->TimeLeftPretty(), c.text) << c.left.count() << " ns";
    }
}

}  // namespace
}  // namespace progression
