/*
 * Reads small hand-written documents into the configuration records, checks the fields and writes
 * the records back, expecting the same text character for character. Further tests fix the reading
 * rules: what omitted, null, unknown and wrongly typed members lead to, and how enumerations and
 * booleans are understood. The second half runs one set of typed tests over the collections that
 * can be searched by id; the Lookup specialisations hide the differences in their member names,
 * and the fixture builds a collection from a plain list of ids. The documents are constants, and
 * each test makes its own records.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/ChestsConfig.h"
#include "config/CommonCollectionConfig.h"
#include "config/JsonConventions.h"
#include "config/LevelConfig.h"
#include "config/ObjectConfig.h"
#include "config/PeriodicGiftConfig.h"
#include "config/SkinConfig.h"
#include "config/StickmanConfig.h"

namespace config::testing {
namespace {

// Complete documents, in the compact form the game writes them.
constexpr std::string_view StickmansDocument =
    R"({"Stickmans":[{"Id":"player","Prefab":"Stickman","MoveSpeed":0.25,"RotationSpeed":12.5,)"
    R"("VelocityToDetectFalling":-3.0,"VelocityToDetectBraking":0.1,"RespawnDelayAfterFalling":1.5,)"
    R"("RespawnBlinkingDuration":2.0,"BlinkingType":"Transparent","Health":3,"Color":"Random","Mask":"Random"},)"
    R"({"Id":"bot","Prefab":"Bot","MoveSpeed":0.2,"RotationSpeed":10.0,"VelocityToDetectFalling":-2.5,)"
    R"("VelocityToDetectBraking":0.3,"RespawnDelayAfterFalling":1.0,"RespawnBlinkingDuration":1.0,)"
    R"("BlinkingType":"Usual","Health":2,"Color":"Green","Mask":"Gas_mask"}]})";

// The bot "fast" has no record in the runners' document above: reading a document does not check
// references to another one. The second level has an empty bot list, which must survive as a list
// and not turn into null.
constexpr std::string_view LevelsDocument =
    R"({"Levels":[{"Id":"Level_one","Player":"player","LevelTime":60,"Bots":["bot","bot","fast"]},)"
    R"({"Id":"Level_two","Player":"player","LevelTime":90,"Bots":[]}]})";

// The null prefab of the second object covers a text that is present in the document but has no
// value.
constexpr std::string_view ObjectsDocument =
    R"({"Objects":[{"Id":"saw","Prefab":"Saw","Speed":1.5,"Damage":1,"Heal":0,"SlowDownValue":0.0,)"
    R"("SlowingDownDuration":0.0},{"Id":"puddle","Prefab":null,"Speed":0.0,"Damage":0,"Heal":0,)"
    R"("SlowDownValue":0.4,"SlowingDownDuration":0.75}]})";

constexpr std::string_view SkinsDocument =
    R"({"Skins":[{"Id":"default","ExcludeFromRandomSkin":true,"IconName":"icon_default","Probability":0,)"
    R"("CoinsCost":0},{"Id":"ninja","ExcludeFromRandomSkin":false,"IconName":"icon_ninja","Probability":10,)"
    R"("CoinsCost":500}],"RandomSkinBuyCostProgression":[100,250,500]})";

constexpr std::string_view ChestsDocument =
    R"({"MinCoins":10,"MaxCoins":51,"GiveSkinInOpenedChestNumber":3,"CountAdditionalKeysPerAdShow":3,)"
    R"("CountShowAdPerOneChestsWindow":2})";

constexpr std::string_view GiftDocument =
    R"({"GiftBoxs":[{"Id":"first","TimePeriodSeconds":60.0,"SkinId":null,"CoinsCount":100},)"
    R"({"Id":"second","TimePeriodSeconds":3600.5,"SkinId":"ninja","CoinsCount":0}]})";

// The keys of PlacePhrases are strings in JSON and numbers in the record. Places 3 and 4 are left
// out on purpose of the format: the map may have gaps.
constexpr std::string_view CommonDocument =
    R"({"UIConfig":{"DelayToShowUI":1.25,"CounterScaleValue":1.2,"CounterScaleDuration":0.3,)"
    R"("PlaceTextScaleValue":1.1,"PlaceTextScaleDuration":0.5,"GameOverDiedPhrase":"Ouch!",)"
    R"("GameOverTimeOutPhrase":"Too slow","PlacePhrases":{"1":"Winner!","2":"Second","5":"Last"}},)"
    R"("CountdownTimerConfig":{"CountdownSeconds":3,"LastWord":"GO!"},"BotTags":["Ann","Bo","Cy","Di"]})";

// The pattern shared by the round-trip tests: a fatal check on the list and its size guards the
// indexing, the fields are compared one by one, and writing the record must reproduce the input.
TEST(ConfigDocumentTest, StickmansDocumentRoundTrips) {
    const auto read = JsonConventions::Deserialize<StickmansCollectionConfig>(StickmansDocument);
    ASSERT_TRUE(read.Stickmans.has_value());
    ASSERT_EQ(read.Stickmans->size(), 2u);
    const auto& player = (*read.Stickmans)[0];
    EXPECT_EQ(player.Id, "player");
    EXPECT_EQ(player.Prefab, "Stickman");
    EXPECT_EQ(player.MoveSpeed, 0.25f);
    EXPECT_EQ(player.RotationSpeed, 12.5f);
    EXPECT_EQ(player.VelocityToDetectFalling, -3.0f);
    // 0.1 has no exact binary form, so the expected value is a float literal too; compared with
    // the double 0.1 this would fail.
    EXPECT_EQ(player.VelocityToDetectBraking, 0.1f);
    EXPECT_EQ(player.RespawnDelayAfterFalling, 1.5f);
    EXPECT_EQ(player.RespawnBlinkingDuration, 2.0f);
    EXPECT_EQ(player.BlinkingType, BlinkingType::Transparent);
    EXPECT_EQ(player.Health, 3);
    EXPECT_EQ(player.Color, StickmanColor::Random);
    EXPECT_EQ(player.Mask, StickmanMask::Random);
    // The second record uses named values other than Random, so the enumerations are checked with
    // more than one member each.
    EXPECT_EQ((*read.Stickmans)[1].Color, StickmanColor::Green);
    EXPECT_EQ((*read.Stickmans)[1].Mask, StickmanMask::Gas_mask);
    // Exact text equality also fixes how numbers are written: -3.0 keeps its decimal part, and 0.1
    // must not come back as 0.10000000149011612, the float widened to a double.
    EXPECT_EQ(JsonConventions::Serialize(read), StickmansDocument);
}

TEST(ConfigDocumentTest, LevelsDocumentRoundTrips) {
    const auto read = JsonConventions::Deserialize<LevelsCollectionConfig>(LevelsDocument);
    ASSERT_TRUE(read.Levels.has_value());
    ASSERT_EQ(read.Levels->size(), 2u);
    EXPECT_EQ((*read.Levels)[0].Id, "Level_one");
    EXPECT_EQ((*read.Levels)[0].Player, "player");
    EXPECT_EQ((*read.Levels)[0].LevelTime, 60);
    // Order and repetition are kept: "bot" appears twice because two racers may use the same
    // runner.
    EXPECT_EQ((*read.Levels)[0].Bots, (std::vector<std::string>{"bot", "bot", "fast"}));
    // An optional without a value is unequal to an empty vector, so this also proves that the list
    // is present.
    EXPECT_EQ((*read.Levels)[1].Bots, std::vector<std::string>{});
    EXPECT_EQ(JsonConventions::Serialize(read), LevelsDocument);
}

TEST(ConfigDocumentTest, ObjectsDocumentRoundTrips) {
    const auto read = JsonConventions::Deserialize<ObjectsCollectionConfig>(ObjectsDocument);
    ASSERT_TRUE(read.Objects.has_value());
    ASSERT_EQ(read.Objects->size(), 2u);
    const auto& saw = (*read.Objects)[0];
    EXPECT_EQ(saw.Id, "saw");
    EXPECT_EQ(saw.Speed, 1.5f);
    EXPECT_EQ(saw.Damage, 1);
    const auto& puddle = (*read.Objects)[1];
    // Null reads as an absent value, not as an empty string, and the comparison of the whole text
    // below shows that it is written as null again.
    EXPECT_FALSE(puddle.Prefab.has_value());
    EXPECT_EQ(puddle.SlowDownValue, 0.4f);
    EXPECT_EQ(puddle.SlowingDownDuration, 0.75f);
    EXPECT_EQ(JsonConventions::Serialize(read), ObjectsDocument);
}

TEST(ConfigDocumentTest, SkinsDocumentRoundTrips) {
    const auto read = JsonConventions::Deserialize<SkinCollectionConfig>(SkinsDocument);
    ASSERT_TRUE(read.Skins.has_value());
    ASSERT_EQ(read.Skins->size(), 2u);
    EXPECT_EQ((*read.Skins)[0].Id, "default");
    EXPECT_TRUE((*read.Skins)[0].ExcludeFromRandomSkin);
    EXPECT_FALSE((*read.Skins)[1].ExcludeFromRandomSkin);
    EXPECT_EQ((*read.Skins)[1].IconName, "icon_ninja");
    EXPECT_EQ((*read.Skins)[1].Probability, 10);
    EXPECT_EQ((*read.Skins)[1].CoinsCost, 500);
    // Comparing the optional directly with a vector fails if the list is absent, so no separate
    // check is needed.
    EXPECT_EQ(read.RandomSkinBuyCostProgression, (std::vector<std::int32_t>{100, 250, 500}));
    EXPECT_EQ(JsonConventions::Serialize(read), SkinsDocument);
}

// This document is a single record without a list, so the fields can be read without a guard.
TEST(ConfigDocumentTest, ChestsDocumentRoundTrips) {
    const auto read = JsonConventions::Deserialize<ChestsConfig>(ChestsDocument);
    EXPECT_EQ(read.MinCoins, 10);
    EXPECT_EQ(read.MaxCoins, 51);
    EXPECT_EQ(read.GiveSkinInOpenedChestNumber, 3);
    EXPECT_EQ(read.CountAdditionalKeysPerAdShow, 3);
    EXPECT_EQ(read.CountShowAdPerOneChestsWindow, 2);
    EXPECT_EQ(JsonConventions::Serialize(read), ChestsDocument);
}

TEST(ConfigDocumentTest, PeriodicGiftDocumentRoundTrips) {
    const auto read = JsonConventions::Deserialize<PeriodicGiftConfig>(GiftDocument);
    ASSERT_TRUE(read.GiftBoxs.has_value());
    ASSERT_EQ(read.GiftBoxs->size(), 2u);
    EXPECT_EQ((*read.GiftBoxs)[0].Id, "first");
    EXPECT_EQ((*read.GiftBoxs)[0].TimePeriodSeconds, 60.0f);
    // A box without a skin has an absent id here, while the box after it names one; both forms
    // have to survive the round trip.
    EXPECT_FALSE((*read.GiftBoxs)[0].SkinId.has_value());
    EXPECT_EQ((*read.GiftBoxs)[0].CoinsCount, 100);
    EXPECT_EQ((*read.GiftBoxs)[1].SkinId, "ninja");
    // 3600.5 is exactly representable as a float, so the comparison loses nothing.
    EXPECT_EQ((*read.GiftBoxs)[1].TimePeriodSeconds, 3600.5f);
    EXPECT_EQ(JsonConventions::Serialize(read), GiftDocument);
}

TEST(ConfigDocumentTest, CommonDocumentRoundTrips) {
    const auto read = JsonConventions::Deserialize<CommonCollectionConfig>(CommonDocument);
    ASSERT_TRUE(read.UIConfig.has_value());
    EXPECT_EQ(read.UIConfig->DelayToShowUI, 1.25f);
    EXPECT_EQ(read.UIConfig->CounterScaleValue, 1.2f);
    EXPECT_EQ(read.UIConfig->PlaceTextScaleDuration, 0.5f);
    EXPECT_EQ(read.UIConfig->GameOverDiedPhrase, "Ouch!");
    EXPECT_EQ(read.UIConfig->GameOverTimeOutPhrase, "Too slow");
    // The keys "1", "2" and "5" have become integers. The map sorts them by number, so the text
    // below can match because the document lists its places in ascending order.
    EXPECT_EQ(read.UIConfig->PlacePhrases,
              (std::map<std::int32_t, std::string>{{1, "Winner!"}, {2, "Second"}, {5, "Last"}}));
    ASSERT_TRUE(read.CountdownTimerConfig.has_value());
    EXPECT_EQ(read.CountdownTimerConfig->CountdownSeconds, 3);
    EXPECT_EQ(read.CountdownTimerConfig->LastWord, "GO!");
    EXPECT_EQ(read.BotTags, (std::vector<std::string>{"Ann", "Bo", "Cy", "Di"}));
    EXPECT_EQ(JsonConventions::Serialize(read), CommonDocument);
}

// Pins the default state of the records through their written form, which shows every member at
// once, including one that a field-by-field check might forget.
TEST(ConfigDocumentTest, FreshRecordsAreZeroFalseAndAbsent) {
    // Zero selects the enumeration member with the value 0: the colour is Pink and the mask Apple,
    // not Random, which has the value -1.
    EXPECT_EQ(JsonConventions::Serialize(StickmanConfig{}),
              R"({"Id":null,"Prefab":null,"MoveSpeed":0.0,"RotationSpeed":0.0,"VelocityToDetectFalling":0.0,)"
              R"("VelocityToDetectBraking":0.0,"RespawnDelayAfterFalling":0.0,"RespawnBlinkingDuration":0.0,)"
              R"("BlinkingType":"Usual","Health":0,"Color":"Pink","Mask":"Apple"})");
    // A fresh collection writes null for its lists and nested records, not [] or {}; the reader
    // keeps these cases apart.
    EXPECT_EQ(JsonConventions::Serialize(CommonCollectionConfig{}), R"({"UIConfig":null,"CountdownTimerConfig":null,"BotTags":null})");
    EXPECT_EQ(JsonConventions::Serialize(UIConfig{}),
              R"({"DelayToShowUI":0.0,"CounterScaleValue":0.0,"CounterScaleDuration":0.0,"PlaceTextScaleValue":0.0,)"
              R"("PlaceTextScaleDuration":0.0,"GameOverDiedPhrase":null,"GameOverTimeOutPhrase":null,"PlacePhrases":null})");
    EXPECT_EQ(JsonConventions::Serialize(SkinCollectionConfig{}), R"({"Skins":null,"RandomSkinBuyCostProgression":null})");
    EXPECT_EQ(JsonConventions::Serialize(PeriodicGiftConfig{}), R"({"GiftBoxs":null})");
}

// Covers documents that have fewer or more members than the record, so that text and program can
// change separately without the read failing.
TEST(ConfigDocumentTest, OmittedMembersStayZeroAndExtraMembersAreIgnored) {
    const auto skins = JsonConventions::Deserialize<SkinCollectionConfig>(
        R"({"Skins":[{"Id":"ninja","Rarity":"epic"}],"Version":7,"Extra":{"Skins":[]}})");
    // The unknown "Extra" object has a "Skins" list of its own. It must not replace the real one,
    // so the size stays at 1.
    ASSERT_TRUE(skins.Skins.has_value());
    ASSERT_EQ(skins.Skins->size(), 1u);
    const auto& ninja = (*skins.Skins)[0];
    EXPECT_EQ(ninja.Id, "ninja");
    EXPECT_FALSE(ninja.ExcludeFromRandomSkin);
    EXPECT_FALSE(ninja.IconName.has_value());
    EXPECT_EQ(ninja.Probability, 0);
    EXPECT_EQ(ninja.CoinsCost, 0);
    EXPECT_FALSE(skins.RandomSkinBuyCostProgression.has_value());

    // An empty object makes a nested record that is present with zero fields, whereas an omitted
    // member leaves the optional empty.
    const auto common = JsonConventions::Deserialize<CommonCollectionConfig>(R"({"CountdownTimerConfig":{}})");
    EXPECT_FALSE(common.UIConfig.has_value());
    EXPECT_FALSE(common.BotTags.has_value());
    ASSERT_TRUE(common.CountdownTimerConfig.has_value());
    EXPECT_EQ(common.CountdownTimerConfig->CountdownSeconds, 0);
    EXPECT_FALSE(common.CountdownTimerConfig->LastWord.has_value());
}

TEST(ConfigDocumentTest, ColourByNameOrNumberGivesTheSameMember) {
    const auto byName = JsonConventions::Deserialize<StickmanConfig>(R"({"Color":"Blue","Mask":"Bird_two"})");
    // Numbers are matched with the values of the members, not with their positions in the list: 1
    // is Blue although Random and Pink are listed before it.
    const auto byNumber = JsonConventions::Deserialize<StickmanConfig>(R"({"Color":1,"Mask":3})");
    EXPECT_EQ(byName.Color, StickmanColor::Blue);
    EXPECT_EQ(byNumber.Color, StickmanColor::Blue);
    EXPECT_EQ(byName.Mask, StickmanMask::Bird_two);
    EXPECT_EQ(byNumber.Mask, StickmanMask::Bird_two);
    EXPECT_EQ(JsonConventions::Deserialize<StickmanConfig>(R"({"Color":-1})").Color, StickmanColor::Random);
    // Names are compared with their case, and an unknown name is an error rather than a silent
    // default.
    EXPECT_THROW((void)JsonConventions::Deserialize<StickmanConfig>(R"({"Color":"blue"})"), JsonReadException);
}

TEST(ConfigDocumentTest, EnumerationsListEveryMemberWithItsValue) {
    // Joins the members as "name=value " in the order given. Each one adds its own trailing space,
    // so the expected texts end with a space too.
    const auto names = [](auto members) {
        std::string text;
        for (const auto& member : members) {
            text += std::string(member.Name) + "=" + std::to_string(static_cast<int>(member.Value)) + " ";
        }
        return text;
    };
    // The argument is an empty value that serves to select the right enumeration. Documents may
    // hold the numbers themselves, so giving a member another value would change the meaning of a
    // text already written.
    EXPECT_EQ(names(EnumMembers(BlinkingType{})), "Usual=0 Transparent=1 ");
    EXPECT_EQ(names(EnumMembers(StickmanColor{})), "Random=-1 Pink=0 Blue=1 Purple=2 Orange=3 Green=4 ");
    EXPECT_EQ(names(EnumMembers(StickmanMask{})),
              "Random=-1 Apple=0 Bag=1 Bird_one=2 Bird_two=3 Bunny=4 Cone=5 Gas_mask=6 NoMask=7 Vendetta=8 ");
}

TEST(ConfigDocumentTest, ExcludeFromRandomSkinReadsThroughTheBooleanRules) {
    // `value` is JSON source, pasted into the object as it stands, so "\"1\"" stands for a JSON
    // string and "1" for a number. The string "1" reads as true but the string "true" reads as
    // false, and null gives false instead of an error.
    const struct {
        const char* value;
        bool expected;
    } cases[] = {{"1", true}, {"\"1\"", true}, {"true", true}, {"\"true\"", false}, {"0", false}, {"null", false}};
    for (const auto& c : cases) {
        // Names the case in a failure, as the loop reuses the same check.
        SCOPED_TRACE(c.value);
        const auto skin = JsonConventions::Deserialize<SkinConfig>(std::string(R"({"ExcludeFromRandomSkin":)") + c.value + "}");
        EXPECT_EQ(skin.ExcludeFromRandomSkin, c.expected);
    }
}

TEST(ConfigDocumentTest, PlacePhrasesKeepOnlyTheGivenPlaces) {
    const auto ui = JsonConventions::Deserialize<UIConfig>(R"({"PlacePhrases":{"1":"First!","5":"Fifth"}})");
    ASSERT_TRUE(ui.PlacePhrases.has_value());
    // Places 2 to 4 get no entry, not even an empty phrase, so a reader of the map has to expect
    // missing places.
    EXPECT_EQ(*ui.PlacePhrases, (std::map<std::int32_t, std::string>{{1, "First!"}, {5, "Fifth"}}));
}

TEST(ConfigDocumentTest, WrongValueTypesFailWithTheirPath) {
    // The exception is caught by hand instead of with EXPECT_THROW, because its message is checked
    // as well.
    try {
        (void)JsonConventions::Deserialize<LevelsCollectionConfig>(R"({"Levels":[{"Id":"a"},{"Bots":["x",5]}]})");
        // Reached if nothing was thrown; without it the test would pass when the error is missing.
        FAIL() << "no error";
    } catch (const JsonReadException& error) {
        // Indices in the path count from zero. The first level is fine, so the fault is in
        // Levels[1], and there "x" is Bots[0] and the number 5 is Bots[1].
        EXPECT_STREQ(error.what(), ".Levels[1].Bots[1]: expected a string, got number");
    }
    // A quoted number is not converted to an integer, in contrast to the boolean rules above.
    EXPECT_THROW((void)JsonConventions::Deserialize<ChestsConfig>(R"({"MinCoins":"10"})"), JsonReadException);
    // The closing brace is missing here: broken syntax is reported by the same exception type as a
    // wrong value.
    EXPECT_THROW((void)JsonConventions::Deserialize<ChestsConfig>(R"({"MinCoins":10)"), JsonReadException);
}

// The five lookups, each described by how to fill its list and how to call it.
template <class C>
struct Lookup;

// The primary template is declared without a body, so using a collection that has no
// specialisation fails to compile.
template <>
struct Lookup<StickmansCollectionConfig> {
    // The deduced parameter accepts constant and mutable collections alike, since the fixture
    // fills the list through it and later reads from it.
    static auto& List(auto& c) { return c.Stickmans; }
    static auto Get(const StickmansCollectionConfig& c, std::optional<std::string_view> id) { return c.GetById(id); }
};

template <>
struct Lookup<LevelsCollectionConfig> {
    static auto& List(auto& c) { return c.Levels; }
    static auto Get(const LevelsCollectionConfig& c, std::optional<std::string_view> id) { return c.GetById(id); }
};

template <>
struct Lookup<ObjectsCollectionConfig> {
    static auto& List(auto& c) { return c.Objects; }
    static auto Get(const ObjectsCollectionConfig& c, std::optional<std::string_view> id) { return c.GetById(id); }
};

template <>
struct Lookup<SkinCollectionConfig> {
    static auto& List(auto& c) { return c.Skins; }
    // This collection spells its lookup GetByID where the others use GetById; the wrapper lets the
    // typed tests call them the same way.
    static auto Get(const SkinCollectionConfig& c, std::optional<std::string_view> id) { return c.GetByID(id); }
};

template <>
struct Lookup<PeriodicGiftConfig> {
    static auto& List(auto& c) { return c.GiftBoxs; }
    static auto Get(const PeriodicGiftConfig& c, std::optional<std::string_view> id) { return c.GetById(id); }
};

// Runs with each collection type in turn. The records need no more than an Id member for these
// tests, so their other fields keep their defaults.
template <class C>
class GetByIdTest : public ::testing::Test {
protected:
    /// A collection whose records have these ids, in order.
    static C With(const std::vector<std::optional<std::string>>& ids) {
        C collection;
        auto& list = Lookup<C>::List(collection);
        // Makes the list present even when no ids are given, so With({}) yields an empty list and
        // not an absent one.
        list.emplace();
        for (const auto& id : ids) {
            list->emplace_back();
            list->back().Id = id;
        }
        return collection;
    }
    // Returns a reference into the collection, not a copy, so that the tests can compare its
    // address with the pointer a lookup returns.
    static const auto& At(const C& collection, std::size_t index) { return (*Lookup<C>::List(collection))[index]; }
};

using Collections = ::testing::Types<StickmansCollectionConfig, LevelsCollectionConfig, ObjectsCollectionConfig,
                                     SkinCollectionConfig, PeriodicGiftConfig>;
// Instantiates each TYPED_TEST below once per type in the list; a new collection needs an entry
// there and a Lookup specialisation.
TYPED_TEST_SUITE(GetByIdTest, Collections);

// Compares addresses, not contents: a lookup has to return the record held by the collection. For
// the ids a, b, a, c, searching "a" gives index 0, and the repeated one at index 2 stays hidden.
TYPED_TEST(GetByIdTest, ReturnsTheFirstRecordWithTheIdAsHeldByTheCollection) {
    const auto collection = TestFixture::With({"a", "b", "a", "c"});
    EXPECT_EQ(Lookup<TypeParam>::Get(collection, "a"), &TestFixture::At(collection, 0));
    // The std::string is gone after this statement, but the result points into the collection and
    // does not depend on it.
    EXPECT_EQ(Lookup<TypeParam>::Get(collection, std::string("b")), &TestFixture::At(collection, 1));
    EXPECT_EQ(Lookup<TypeParam>::Get(collection, "c"), &TestFixture::At(collection, 3));
}

TYPED_TEST(GetByIdTest, ComparesExactlyAndCaseSensitively) {
    const auto collection = TestFixture::With({"Level_one", "", "ninja"});
    // These differ from a held id by case, by a trailing space or by a missing last letter, so
    // neither trimming nor prefix matching may creep in; "x" matches nothing at all.
    for (const char* id : {"level_one", "LEVEL_ONE", "Level_one ", "ninj", "Ninja", "x"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Lookup<TypeParam>::Get(collection, id), nullptr);
    }
    // The empty string is an ordinary id and finds the record at index 1, not the first record.
    EXPECT_EQ(Lookup<TypeParam>::Get(collection, ""), &TestFixture::At(collection, 1));
}

// An absent id and an empty one are two different keys. In the list a, absent, empty, absent, the
// absent key finds index 1 and the empty key index 2.
TYPED_TEST(GetByIdTest, AnAbsentIdFindsTheFirstAbsentIdOnly) {
    const auto withAbsent = TestFixture::With({"a", std::nullopt, "", std::nullopt});
    EXPECT_EQ(Lookup<TypeParam>::Get(withAbsent, std::nullopt), &TestFixture::At(withAbsent, 1));
    EXPECT_EQ(Lookup<TypeParam>::Get(withAbsent, ""), &TestFixture::At(withAbsent, 2));

    // The reverse cases: an absent key must not settle for an empty id, nor an empty key for an
    // absent id.
    const auto withoutAbsent = TestFixture::With({"a", ""});
    EXPECT_EQ(Lookup<TypeParam>::Get(withoutAbsent, std::nullopt), nullptr);
    const auto onlyAbsent = TestFixture::With({std::nullopt});
    EXPECT_EQ(Lookup<TypeParam>::Get(onlyAbsent, ""), nullptr);
}

TYPED_TEST(GetByIdTest, AnEmptyOrAbsentListFindsNothing) {
    const auto empty = TestFixture::With({});
    EXPECT_EQ(Lookup<TypeParam>::Get(empty, "a"), nullptr);
    EXPECT_EQ(Lookup<TypeParam>::Get(empty, std::nullopt), nullptr);
    // Value-initialised, so its list is absent, unlike that of `empty`, which is present without
    // records. Both must give null for either kind of key.
    const TypeParam absent{};
    EXPECT_EQ(Lookup<TypeParam>::Get(absent, "a"), nullptr);
    EXPECT_EQ(Lookup<TypeParam>::Get(absent, std::nullopt), nullptr);
}

// Joins the two halves: the lookup is run on records that came from a document instead of the
// fixture.
TEST(GetByIdDocumentTest, FindsRecordsOfAReadDocument) {
    const auto stickmans = JsonConventions::Deserialize<StickmansCollectionConfig>(StickmansDocument);
    // The pointer refers into `stickmans`, so the collection is kept in a variable; a lookup on a
    // temporary would leave it dangling.
    const auto* bot = stickmans.GetById("bot");
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->Health, 2);
    const auto gifts = JsonConventions::Deserialize<PeriodicGiftConfig>(GiftDocument);
    const auto* second = gifts.GetById("second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->SkinId, "ninja");
}

}  // namespace
}  // namespace config::testing
