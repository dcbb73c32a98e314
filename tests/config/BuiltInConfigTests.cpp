/*
 * Parses the shipped answer once and runs its embedded documents through the same records the game
 * reads them into. Helpers pick a document by its ident, compare member names with the declared
 * fields and collect ids; the tests then follow references between documents, such as level to
 * runner or gift box to skin, and do the sums on prices, waiting times and coins. The last test
 * builds the real service over an empty preference folder and compares what it holds with the same
 * texts. The tests share nothing but the parsed answer, which stays constant.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/ChestsConfig.h"
#include "config/CommonCollectionConfig.h"
#include "config/JsonConventions.h"
#include "config/LevelConfig.h"
#include "config/ObjectConfig.h"
#include "config/PeriodicGiftConfig.h"
#include "config/RemoteConfigsService.h"
#include "config/SkinConfig.h"
#include "config/StickmanConfig.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/Resources.h"
#include "engine/storage/PreferenceStore.h"
#include "support/TempFolder.h"

// The configuration the game ships with (assets/texts/config.json), checked for what the game
// reads from it: every document present and readable, every record complete, and every id that
// one document takes from another present there.
namespace config::testing {
namespace {

// The function-local static parses the file on the first call and hands the same object to later
// calls, so the returned reference stays valid for the whole run. If the file can't be opened, the
// exception leaves the static uninitialised; the calling test fails and the next call tries again.
const Json& Answer() {
    static const Json answer = [] {
        const std::string file = std::string(OVANDREL_ASSETS_DIR) + "/texts/config.json";
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + file);
        std::ostringstream text;
        text << in.rdbuf();
        return JsonConventions::Parse(text.str());
    }();
    return answer;
}

// The JSON text of the document `ident`.
std::string DocumentText(const std::string& ident) {
    // A document is stored as a string of JSON inside the answer, so its text needs a second parse
    // by the caller. The entry is chosen by its "ident" member; the key it stands under plays no
    // part.
    const auto& documents = Answer().at("data");
    for (const auto& [key, entry] : documents.items()) {
        if (entry.at("ident") == ident) return entry.at("data").get<std::string>();
    }
    // ADD_FAILURE marks the test as failed without leaving it. The empty object returned next
    // still parses, so the caller goes on and its own checks on absent lists stop it.
    ADD_FAILURE() << "no document " << ident;
    return "{}";
}

// Names come in the iteration order of `object`. The checks against declaration order depend on
// Json keeping the order of the text rather than sorting its keys.
std::vector<std::string> MemberNames(const Json& object) {
    std::vector<std::string> names;
    for (const auto& [name, value] : object.items()) names.push_back(name);
    return names;
}

// Expects `object` to hold exactly the declared members of `T`, in declaration order.
template <class T>
void ExpectMembersOf(const Json& object, const std::string& where) {
    // The expected names come from the same field table that describes the record, so a field
    // added to `T` is demanded of the shipped text without a change here.
    std::vector<std::string> declared;
    for (const auto& field : Fields<T>::Of().All()) declared.push_back(field.Name);
    // A failing ASSERT leaves this helper, not the test that called it; the remaining records are
    // still checked.
    ASSERT_TRUE(object.is_object()) << where;
    EXPECT_EQ(MemberNames(object), declared) << where;
}

// Expects every element of the list member `list` of `document` to hold the members of `T`.
template <class T>
void ExpectElementMembersOf(const Json& document, const std::string& list) {
    const auto& elements = document.at(list);
    ASSERT_TRUE(elements.is_array()) << list;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // The index makes the failing element easy to find: the second level is reported as
        // "Levels[1]".
        ExpectMembersOf<T>(elements[i], list + "[" + std::to_string(i) + "]");
    }
}

// Collects the ids and reports absent, empty and repeated ones on the way. Lookups return the
// first record with an id, so a second record with the same id could not be reached. Failures are
// non-fatal: the set is returned in any case, and a caller may ignore it when it needs just the
// checks.
template <class R>
std::set<std::string> DistinctIds(const std::vector<R>& records) {
    std::set<std::string> ids;
    for (const auto& record : records) {
        EXPECT_TRUE(record.Id.has_value() && !record.Id->empty());
        if (record.Id) {
            // insert() gives false in `second` when the id is already in the set, which is how a
            // duplicate shows.
            EXPECT_TRUE(ids.insert(*record.Id).second) << "duplicate id " << *record.Id;
        }
    }
    return ids;
}

TEST(BuiltInConfigTest, AnswerHoldsTheSevenDocumentsEachReadableIntoItsRecord) {
    // Fatal, because the loop below reads the "data" member and has nothing to walk without it.
    ASSERT_EQ(MemberNames(Answer()), std::vector<std::string>{"data"});
    std::vector<std::string> idents;
    for (const auto& [key, entry] : Answer().at("data").items()) {
        SCOPED_TRACE(key);
        EXPECT_EQ(MemberNames(entry), (std::vector<std::string>{"ident", "projectIdent", "data"}));
        EXPECT_EQ(entry.at("projectIdent"), "Ovandrel");
        ASSERT_TRUE(entry.at("data").is_string());
        idents.push_back(entry.at("ident").get<std::string>());
    }
    // Sorting makes the check independent of the order in the file. Capitals sort before small
    // letters, so "Stickmans" comes ahead of "chests" in the expected list.
    std::sort(idents.begin(), idents.end());
    EXPECT_EQ(idents, (std::vector<std::string>{"Common", "Levels", "Objects", "Stickmans", "chests",
                                                "periodicGift", "skins"}));

    // A document of the wrong shape raises here, naming the path of the bad value.
    EXPECT_NO_THROW(JsonConventions::Deserialize<CommonCollectionConfig>(DocumentText("Common")));
    EXPECT_NO_THROW(JsonConventions::Deserialize<StickmansCollectionConfig>(DocumentText("Stickmans")));
    EXPECT_NO_THROW(JsonConventions::Deserialize<LevelsCollectionConfig>(DocumentText("Levels")));
    EXPECT_NO_THROW(JsonConventions::Deserialize<ObjectsCollectionConfig>(DocumentText("Objects")));
    EXPECT_NO_THROW(JsonConventions::Deserialize<SkinCollectionConfig>(DocumentText("skins")));
    EXPECT_NO_THROW(JsonConventions::Deserialize<ChestsConfig>(DocumentText("chests")));
    EXPECT_NO_THROW(JsonConventions::Deserialize<PeriodicGiftConfig>(DocumentText("periodicGift")));
}

// Reading a record tolerates omitted and unknown members: a misspelt name would just leave its
// field at zero. Comparing the raw names with the declared ones catches that, which the plain read
// in the test above can't.
TEST(BuiltInConfigTest, EveryRecordHoldsEveryDeclaredMemberInOrder) {
    const Json common = JsonConventions::Parse(DocumentText("Common"));
    ExpectMembersOf<CommonCollectionConfig>(common, "Common");
    ExpectMembersOf<UIConfig>(common.at("UIConfig"), "Common.UIConfig");
    ExpectMembersOf<CountdownTimerConfig>(common.at("CountdownTimerConfig"), "Common.CountdownTimerConfig");

    const Json stickmans = JsonConventions::Parse(DocumentText("Stickmans"));
    ExpectMembersOf<StickmansCollectionConfig>(stickmans, "Stickmans");
    // Here "Stickmans" is the list member inside the document, which happens to share the
    // document's ident.
    ExpectElementMembersOf<StickmanConfig>(stickmans, "Stickmans");

    const Json levels = JsonConventions::Parse(DocumentText("Levels"));
    ExpectMembersOf<LevelsCollectionConfig>(levels, "Levels");
    ExpectElementMembersOf<LevelConfig>(levels, "Levels");

    const Json objects = JsonConventions::Parse(DocumentText("Objects"));
    ExpectMembersOf<ObjectsCollectionConfig>(objects, "Objects");
    ExpectElementMembersOf<ObjectConfig>(objects, "Objects");

    const Json skins = JsonConventions::Parse(DocumentText("skins"));
    ExpectMembersOf<SkinCollectionConfig>(skins, "skins");
    // The ident is "skins" but the list member is "Skins"; both spellings are matched exactly.
    ExpectElementMembersOf<SkinConfig>(skins, "Skins");

    ExpectMembersOf<ChestsConfig>(JsonConventions::Parse(DocumentText("chests")), "chests");

    const Json gift = JsonConventions::Parse(DocumentText("periodicGift"));
    ExpectMembersOf<PeriodicGiftConfig>(gift, "periodicGift");
    ExpectElementMembersOf<PeriodicGiftConfig::PeriodicGiftBoxConfig>(gift, "GiftBoxs");
}

// Follows each level's references into the runners' document, then checks that the common document
// has enough name tags and phrases for the largest race.
TEST(BuiltInConfigTest, RacesFindTheirRunnersAndEnoughBotTags) {
    const auto stickmans = JsonConventions::Deserialize<StickmansCollectionConfig>(DocumentText("Stickmans"));
    const auto levels = JsonConventions::Deserialize<LevelsCollectionConfig>(DocumentText("Levels"));
    const auto common = JsonConventions::Deserialize<CommonCollectionConfig>(DocumentText("Common"));
    // Fatal, since the lines below dereference these optionals.
    ASSERT_TRUE(stickmans.Stickmans && levels.Levels && common.BotTags && common.UIConfig);
    // The returned set is not needed, but the check matters for the lookups below: an absent id
    // finds a record whose id is absent, so a level without a player could otherwise seem to have
    // one.
    DistinctIds(*stickmans.Stickmans);

    std::vector<std::string> levelIds;
    std::size_t mostBots = 0;
    for (const auto& level : *levels.Levels) {
        SCOPED_TRACE(level.Id.value_or("<no id>"));
        levelIds.push_back(level.Id.value_or(""));
        EXPECT_GT(level.LevelTime, 0);
        EXPECT_NE(stickmans.GetById(level.Player), nullptr) << "player " << level.Player.value_or("<none>");
        ASSERT_TRUE(level.Bots.has_value());
        EXPECT_EQ(level.Bots->size(), 4u);
        for (const auto& bot : *level.Bots) EXPECT_NE(stickmans.GetById(bot), nullptr) << "bot " << bot;
        // The largest field of bots sets how many tags are needed further down.
        mostBots = std::max(mostBots, level.Bots->size());
    }
    // The list is compared unsorted, so the order of the levels is fixed along with their ids.
    EXPECT_EQ(levelIds, (std::vector<std::string>{"Level_one", "Level_two"}));

    // The set drops repeated tags, so its size counts different ones: with four bots, the tags
    // Ann, Bo, Bo, Cy give 3 and fail.
    const std::set<std::string> tags(common.BotTags->begin(), common.BotTags->end());
    EXPECT_GE(tags.size(), mostBots);
    EXPECT_FALSE(tags.contains(""));

    std::vector<std::int32_t> places;
    // Absent phrases become an empty map, which leaves `places` empty and fails the comparison
    // after the loop instead of dereferencing nothing.
    for (const auto& [place, phrase] : common.UIConfig->PlacePhrases.value_or(std::map<std::int32_t, std::string>{})) {
        places.push_back(place);
        EXPECT_FALSE(phrase.empty()) << "place " << place;
    }
    // Four bots and the player make five runners, so places 1 to 5 each need a phrase. The map
    // iterates by ascending key, so no sort is needed.
    EXPECT_EQ(places, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(common.CountdownTimerConfig.has_value());
    EXPECT_GT(common.CountdownTimerConfig->CountdownSeconds, 0);
}

TEST(BuiltInConfigTest, RunnersAndTrackObjectsHavePlayableValues) {
    const auto stickmans = JsonConventions::Deserialize<StickmansCollectionConfig>(DocumentText("Stickmans"));
    ASSERT_TRUE(stickmans.Stickmans.has_value());
    for (const auto& runner : *stickmans.Stickmans) {
        SCOPED_TRACE(runner.Id.value_or("<no id>"));
        EXPECT_GT(runner.MoveSpeed, 0.0f);
        EXPECT_GT(runner.RotationSpeed, 0.0f);
        // The two velocity limits differ in sign: the one for falling lies below zero, the one for
        // braking above it.
        EXPECT_LT(runner.VelocityToDetectFalling, 0.0f);
        EXPECT_GT(runner.VelocityToDetectBraking, 0.0f);
        EXPECT_GT(runner.Health, 0);
        // A random mask is drawn within a random colour only.
        if (runner.Mask == StickmanMask::Random) {
            EXPECT_EQ(runner.Color, StickmanColor::Random);
        }
    }

    const auto objects = JsonConventions::Deserialize<ObjectsCollectionConfig>(DocumentText("Objects"));
    ASSERT_TRUE(objects.Objects.has_value());
    DistinctIds(*objects.Objects);
    int obstacles = 0, puddles = 0, hearts = 0;
    for (const auto& object : *objects.Objects) {
        SCOPED_TRACE(object.Id.value_or("<no id>"));
        // Each comparison adds 0 or 1. The three counts are independent, so one object that both
        // damages and slows down would be counted as an obstacle and as a puddle.
        obstacles += object.Damage > 0;
        hearts += object.Heal > 0;
        // Zero means the object does not slow anyone and is left out. A value such as 0.4 counts
        // as a puddle, while 1.0 or more fails.
        if (object.SlowDownValue > 0.0f) {
            ++puddles;
            EXPECT_LT(object.SlowDownValue, 1.0f);
        }
    }
    EXPECT_GE(obstacles, 3);
    EXPECT_GE(puddles, 1);
    EXPECT_GE(hearts, 1);
}

TEST(BuiltInConfigTest, ShopChestsAndGiftsGiveExistingSkins) {
    const auto skins = JsonConventions::Deserialize<SkinCollectionConfig>(DocumentText("skins"));
    ASSERT_TRUE(skins.Skins.has_value());
    EXPECT_GE(skins.Skins->size(), 10u);
    DistinctIds(*skins.Skins);
    // The pointer refers to a record inside `skins`, which has to stay alive and unchanged while
    // it is used.
    const SkinConfig* defaultSkin = skins.GetByID("default");
    ASSERT_NE(defaultSkin, nullptr);
    EXPECT_EQ(defaultSkin->CoinsCost, 0);
    for (const auto& skin : *skins.Skins) {
        SCOPED_TRACE(skin.Id.value_or("<no id>"));
        EXPECT_FALSE(skin.IconName.value_or("").empty());
        // A skin in the random draw needs a positive weight to come up; an excluded one may keep
        // zero.
        if (!skin.ExcludeFromRandomSkin) {
            EXPECT_GT(skin.Probability, 0);
        }
    }
    ASSERT_TRUE(skins.RandomSkinBuyCostProgression.has_value());
    const auto& prices = *skins.RandomSkinBuyCostProgression;
    EXPECT_FALSE(prices.empty());
    // Prices may stay level but not drop: 100, 100, 250 passes, 250, 100 fails.
    EXPECT_TRUE(std::is_sorted(prices.begin(), prices.end()));

    const auto chests = JsonConventions::Deserialize<ChestsConfig>(DocumentText("chests"));
    // The comparison is strict, so equal bounds fail as well.
    EXPECT_LT(chests.MinCoins, chests.MaxCoins);
    EXPECT_GT(chests.GiveSkinInOpenedChestNumber, 0);

    const auto gift = JsonConventions::Deserialize<PeriodicGiftConfig>(DocumentText("periodicGift"));
    ASSERT_TRUE(gift.GiftBoxs.has_value());
    EXPECT_GE(gift.GiftBoxs->size(), 5u);
    DistinctIds(*gift.GiftBoxs);
    for (const auto& box : *gift.GiftBoxs) {
        SCOPED_TRACE(box.Id.value_or("<no id>"));
        EXPECT_GT(box.TimePeriodSeconds, 0.0f);
        // An absent and an empty skin id are treated alike: the box gives no skin, and must then
        // give coins.
        const std::string skinId = box.SkinId.value_or("");
        if (!skinId.empty()) {
            EXPECT_NE(skins.GetByID(skinId), nullptr) << "skin " << skinId;
        }
        EXPECT_TRUE(!skinId.empty() || box.CoinsCount > 0) << "the box gives nothing";
    }
}

// Every skin of the shop can be had: the default one from the start, the others from the random
// draw (the shop sells one per price step, the chests draw from it too) or from a gift box.
TEST(BuiltInConfigTest, EverySkinOfTheShopCanBeObtained) {
    const auto skins = JsonConventions::Deserialize<SkinCollectionConfig>(DocumentText("skins"));
    const auto gift = JsonConventions::Deserialize<PeriodicGiftConfig>(DocumentText("periodicGift"));
    ASSERT_TRUE(skins.Skins && skins.RandomSkinBuyCostProgression && gift.GiftBoxs);
    std::set<std::string> given;
    for (const auto& box : *gift.GiftBoxs) {
        // The dereference is sound because a non-empty result of value_or means that the id is
        // present.
        if (!box.SkinId.value_or("").empty()) given.insert(*box.SkinId);
    }
    std::size_t drawn = 0;
    for (const auto& skin : *skins.Skins) {
        const std::string id = skin.Id.value_or("");
        // Both conditions are needed: a skin that is not excluded but has zero probability can't
        // be drawn.
        const bool inDraw = !skin.ExcludeFromRandomSkin && skin.Probability > 0;
        drawn += inDraw;
        EXPECT_TRUE(id == "default" || inDraw || given.contains(id)) << "no way to obtain the skin " << id;
    }
    // One price is used up per drawn skin, so there may be more prices than skins but not fewer.
    // With three skins in the draw, two prices fail and three pass.
    EXPECT_GE(skins.RandomSkinBuyCostProgression->size(), drawn) << "the shop runs out of prices before skins";
}

// A box must never come empty: one that gives a skin the player may already own (a skin of the
// random draw, or one an earlier box gave) must give coins as well.
TEST(BuiltInConfigTest, NoGiftBoxCanComeEmpty) {
    const auto skins = JsonConventions::Deserialize<SkinCollectionConfig>(DocumentText("skins"));
    const auto gift = JsonConventions::Deserialize<PeriodicGiftConfig>(DocumentText("periodicGift"));
    ASSERT_TRUE(skins.Skins && gift.GiftBoxs);
    // Holds the skins of the boxes earlier in the list, so the result depends on the order of the
    // boxes.
    std::set<std::string> givenBefore;
    for (const auto& box : *gift.GiftBoxs) {
        SCOPED_TRACE(box.Id.value_or("<no id>"));
        const std::string skinId = box.SkinId.value_or("");
        const SkinConfig* skin = skinId.empty() ? nullptr : skins.GetByID(skinId);
        // A skin counts as surely new if it exists, is outside the random draw, is not the default
        // one and came from no earlier box. Failing one of these, the box needs coins.
        const bool skinSurelyNew =
            skin != nullptr && skin->ExcludeFromRandomSkin && skinId != "default" && !givenBefore.contains(skinId);
        EXPECT_TRUE(box.CoinsCount > 0 || skinSurelyNew) << "the box may give nothing";
        // Added after the check; added before it, a box's own skin would count as already given.
        if (!skinId.empty()) givenBefore.insert(skinId);
    }
}

// A player may be waiting for any box that has shipped: those ids stay.
TEST(BuiltInConfigTest, GiftBoxesKeepTheirIdsAndStartWithinMinutes) {
    const auto skins = JsonConventions::Deserialize<SkinCollectionConfig>(DocumentText("skins"));
    const auto gift = JsonConventions::Deserialize<PeriodicGiftConfig>(DocumentText("periodicGift"));
    ASSERT_TRUE(skins.RandomSkinBuyCostProgression && gift.GiftBoxs);
    const std::set<std::string> ids = DistinctIds(*gift.GiftBoxs);
    // Only the presence of these ids is checked, so further boxes may be added freely.
    for (const std::string shipped : {"gift_1", "gift_2", "gift_3", "gift_4", "gift_5", "gift_6", "gift_7"}) {
        EXPECT_TRUE(ids.contains(shipped)) << shipped;
    }

    // Races give no coins: the first gifts pay for the shop's first random skin within a few
    // races' time (a race with its screens takes about a minute).
    constexpr float FewRacesSeconds = 6 * 60;
    // Calling front() on an empty vector is undefined, hence the fatal check first.
    ASSERT_FALSE(gift.GiftBoxs->empty());
    EXPECT_LE(gift.GiftBoxs->front().TimePeriodSeconds, 5 * 60.0f) << "the first gift within minutes";
    // Adds up waiting time and coins box by box until the limit of 360 seconds is passed. With
    // periods of 60, 120 and 300, the sums are 60, 180 and 480, so the third box is left out; a
    // sum of exactly 360 still counts.
    float waited = 0;
    std::int32_t coins = 0;
    for (const auto& box : *gift.GiftBoxs) {
        waited += box.TimePeriodSeconds;
        if (waited > FewRacesSeconds) break;
        // A negative count adds nothing instead of reducing the sum.
        coins += std::max(box.CoinsCount, 0);
    }
    ASSERT_FALSE(skins.RandomSkinBuyCostProgression->empty());
    EXPECT_GE(coins, skins.RandomSkinBuyCostProgression->front());
}

// Builds the service with no saved preferences, so what its records hold has to come from the
// shipped assets.
TEST(BuiltInConfigTest, ServiceStartsFromTheBuiltInTextWhenNothingIsSaved) {
    const testsupport::TempFolder folder("ovandrel-builtin-config");
    engine::PreferenceStore store(engine::PreferenceStore::FileIn(folder.Path()));
    // The service receives neither the store nor the resources as an argument, so both scopes are
    // opened before it is built. Each scope is declared after the object it takes and is therefore
    // destroyed before it.
    const engine::PreferenceStore::Scope preferences(store);
    engine::Resources resources(OVANDREL_ASSETS_DIR);
    const engine::Resources::Scope builtIn(resources);
    const engine::ApplicationUpdatedService updated("1.0.0");

    const RemoteConfigsService service(updated);

    // Each record holds its built-in document, written back the way it was read.
    const auto expect = [](const std::string& ident, const auto& record) {
        // Leaves just the lambda when the record is null, so the remaining documents are still
        // compared.
        ASSERT_NE(record, nullptr) << ident;
        // The built-in text is parsed and dumped again before the comparison, so its spacing does
        // not matter, while member order and values do.
        EXPECT_EQ(JsonConventions::Serialize(*record), JsonConventions::Dump(JsonConventions::Parse(DocumentText(ident))))
            << ident;
    };
    expect("Common", service.CommonCollectionConfig);
    expect("Stickmans", service.StickmansCollectionConfig);
    expect("Levels", service.LevelsCollectionConfig);
    expect("Objects", service.ObjectsCollectionConfig);
    expect("skins", service.SkinCollection);
    expect("chests", service.ChestsConfig);
    expect("periodicGift", service.PeriodicGiftConfig);
}

}  // namespace
}  // namespace config::testing
