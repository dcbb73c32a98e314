/*
 * Runs the progression models against a preference store to fix how their saved JSON documents are
 * created, read and recovered. Each scenario runs inside a Session that supplies the store, and
 * the saved text is read once more after the session ends. One parameterised suite covers an empty
 * store and another covers unreadable documents; two plain tests cover good and partial ones.
 * Together they separate loads that write at once from loads that must leave the stored text
 * alone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "progression/ChestsModel.h"
#include "progression/CoinsModel.h"
#include "progression/GameSettingsModel.h"
#include "progression/LevelsModel.h"
#include "progression/ModelsTestSupport.h"
#include "progression/PeriodicGiftModel.h"
#include "progression/SkinsModel.h"

namespace progression {
namespace {

using testing::GiftChain;
using testing::MarchMorningText;
using ::testing::Eq;
using ::testing::Matcher;
using ::testing::StartsWith;

/// Makes a model on the given configuration records; the coins and skins models it may need live
/// as long as the test.
using ModelFactory =
    std::function<std::unique_ptr<BaseModel>(const config::RemoteConfigsService&, CoinsModel&, SkinsModel&)>;

// Adapts a model with a default constructor to the common factory signature by ignoring all three
// arguments, so that simple and dependent models can share one table of cases.
template <class Model>
ModelFactory Plain() {
    return [](const config::RemoteConfigsService&, CoinsModel&, SkinsModel&) { return std::make_unique<Model>(); };
}

// One row of the empty-store table: how to build the model, the gift configuration it sees, and
// the key and exact JSON it must save.
struct FreshInstallationCase {
    std::string Name;
    ModelFactory Make;
    std::string Key;
    /// The gift chain of the configuration (none: the record stays null).
    std::shared_ptr<const config::PeriodicGiftConfig> Gifts;
    /// The text stored at once.
    std::string StoredText;

    // GoogleTest finds this function by argument-dependent lookup and prints the case name in
    // failure output instead of dumping the bytes of the struct.
    friend void PrintTo(const FreshInstallationCase& c, std::ostream* os) { *os << c.Name; }
};

class FreshInstallationTest : public testing::ModelsTest,
                              public ::testing::WithParamInterface<FreshInstallationCase> {};

TEST_P(FreshInstallationTest, StoresTheDefaultsAtOnce) {
    const auto& param = GetParam();
    // The configuration is put in place before any model is built. A null record is a case of its
    // own here, not an omission.
    Configs().PeriodicGiftConfig = param.Gifts;
    // Both models are declared outside the session so that they outlive the model under test,
    // which may keep references to them. They are never loaded, so the only document this test
    // asks for is that of the model under test.
    CoinsModel coins;
    SkinsModel skins(coins, Configs());

    Session([&](engine::PreferenceStore& store) {
        const auto model = param.Make(Configs(), coins, skins);
        EXPECT_EQ(model->GetPrefsKey(), param.Key);
        // Nothing is stored under the key yet, so this load has to choose defaults and write them.
        // No later change or explicit save follows that could hide a missing write.
        model->Load();
        EXPECT_EQ(store.GetString(param.Key), param.StoredText);
        EXPECT_FALSE(store.HasUnsavedChanges()) << "the defaults are flushed at once";
    });

    // The same text is checked again after the session, when the store object used above is no
    // longer at hand.
    EXPECT_EQ(StoredText(param.Key), param.StoredText);
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

// The gift model is the one that needs all three dependencies, and several cases use it, so its
// factory has a name instead of being repeated as a lambda.
ModelFactory GiftModel() {
    return [](const config::RemoteConfigsService& configs, CoinsModel& coins, SkinsModel& skins) {
        return std::make_unique<PeriodicGiftModel>(configs, coins, skins);
    };
}

// The record exists but nothing in it is filled in. This differs from the null record and from
// GiftChain({}), and all three must lead to a null box id.
std::shared_ptr<const config::PeriodicGiftConfig> GiftChainWithoutList() {
    return std::make_shared<const config::PeriodicGiftConfig>();
}

// The start of the expected gift document, up to the value of NextGiftBoxId. A case completes it
// with a quoted id and a closing brace, or with "null}".
const std::string GiftAt = std::string(R"({"LastGiftCollectTime":")") + MarchMorningText + R"(","NextGiftBoxId":)";

INSTANTIATE_TEST_SUITE_P(
    Models, FreshInstallationTest,
    ::testing::Values(
        FreshInstallationCase{"Coins", Plain<CoinsModel>(), "CoinsModel", nullptr, R"({"CoinsCount":0})"},
        FreshInstallationCase{"Settings", Plain<GameSettingsModel>(), "GameSettingsModel", nullptr,
                              R"({"SoundEnabled":true,"MusicEnabled":true,"VibroEnabled":true})"},
        FreshInstallationCase{"Levels", Plain<LevelsModel>(), "LevelsModel", nullptr,
                              R"({"CurrentLevel":"Level_one"})"},
        FreshInstallationCase{"Skins",
                              [](const config::RemoteConfigsService& configs, CoinsModel& coins, SkinsModel&) {
                                  // Only the shared coins model is passed on. The shared skins
                                  // model is ignored, because this case builds a skins model of
                                  // its own to test.
                                  return std::make_unique<SkinsModel>(coins, configs);
                              },
                              "SkinsModel", nullptr,
                              R"({"OwnedSkinIds":["default"],"ActiveSkinId":"default","RandomOpenCount":0})"},
        FreshInstallationCase{"Chests",
                              [](const config::RemoteConfigsService& configs, CoinsModel& coins, SkinsModel& skins) {
                                  // The chests model takes skins before coins, the reverse of the
                                  // factory's parameter order.
                                  return std::make_unique<ChestsModel>(configs, skins, coins);
                              },
                              "ChestsModel", nullptr, R"({"KeysCount":0,"OpenedChestsCount":0})"},
        FreshInstallationCase{"GiftFirstBoxOfChain", GiftModel(), "PeriodicGiftModel",
                              GiftChain({"gift_one", "gift_two"}), GiftAt + R"("gift_one"})"},
        FreshInstallationCase{"GiftWithoutRecord", GiftModel(), "PeriodicGiftModel", nullptr, GiftAt + "null}"},
        FreshInstallationCase{"GiftWithoutList", GiftModel(), "PeriodicGiftModel", GiftChainWithoutList(),
                              GiftAt + "null}"},
        FreshInstallationCase{"GiftWithEmptyChain", GiftModel(), "PeriodicGiftModel", GiftChain({}),
                              GiftAt + "null}"},
        FreshInstallationCase{"GiftFirstBoxWithoutId", GiftModel(), "PeriodicGiftModel",
                              GiftChain({std::nullopt, "gift_two"}), GiftAt + "null}"}),
    [](const auto& info) { return info.param.Name; });

using ModelsTest = testing::ModelsTest;

// A readable document must not be rewritten on load. The second text has the unknown members Bonus
// and Extra, and it would lose them if the model saved itself again, so the stored text is
// compared as a whole.
TEST_F(ModelsTest, StoredDocumentLoadsWithoutWritingAnything) {
    for (const std::string text : {R"({"CoinsCount":250})", R"({"Bonus":[1,2],"CoinsCount":250,"Extra":"x"})"}) {
        SCOPED_TRACE(text);
        // Each pass overwrites the document of the one before, so both texts are tested under the
        // same key.
        StoreText("CoinsModel", text);

        Session([&](engine::PreferenceStore& store) {
            CoinsModel coins;
            coins.Load();
            EXPECT_EQ(coins.CoinsCount, 250);
            EXPECT_FALSE(store.HasUnsavedChanges());
            EXPECT_EQ(store.GetString("CoinsModel"), text);
        });
        EXPECT_EQ(StoredText("CoinsModel"), text);
    }
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

TEST_F(ModelsTest, LoadFillsTheExistingObjectLeavingMissingMembersAlone) {
    StoreText("GameSettingsModel", R"({"MusicEnabled":false})");

    Session([&](engine::PreferenceStore&) {
        GameSettingsModel settings;
        // The defaults are set by hand before the load. The stored document names only
        // MusicEnabled, so the two values that stay true can only come from this call, which shows
        // that Load fills in members without resetting the others.
        settings.InitByDefaultValues();
        settings.Load();
        EXPECT_TRUE(settings.SoundEnabled);
        EXPECT_FALSE(settings.MusicEnabled);
        EXPECT_TRUE(settings.VibroEnabled);
    });
}

// One row of the unreadable-document table. The row owns the whole life of its model, because each
// model type has its own defaults and its own way of being changed; the test hands in the checks
// that belong between load and change.
struct BrokenDocumentCase {
    std::string Name;
    std::string Key;
    std::string Text;
    /// The whole logged message.
    Matcher<std::string> Message;
    /// Loads a fresh model, checks its defaults, calls `broken` (the test's checks of the store
    /// and the log) and then changes the model.
    std::function<void(const std::function<void()>& broken)> LoadAndChange;
    /// The text stored by the change.
    std::string TextAfterChange;

    friend void PrintTo(const BrokenDocumentCase& c, std::ostream* os) { *os << c.Text; }
};

class BrokenDocumentTest : public testing::ModelsTest, public ::testing::WithParamInterface<BrokenDocumentCase> {};

// The order matters here: store the bad text, load, check that it was logged and kept, change the
// model, then check that the new text has replaced it. A load that saved its defaults would
// destroy the player's document before anything had changed.
TEST_P(BrokenDocumentTest, IsLoggedAndKeptUntilTheNextChangeWhileTheModelTakesItsDefaults) {
    const auto& param = GetParam();
    StoreText(param.Key, param.Text);

    Session([&](engine::PreferenceStore& store) {
        param.LoadAndChange([&] {
            // The assertion guards the call to front() below, which needs a non-empty list. If it
            // fails it leaves only this lambda, and the row still goes on to change its model.
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_THAT(Errors().front(), param.Message);
            EXPECT_EQ(store.GetString(param.Key), param.Text) << "the defaults are not saved over it";
            EXPECT_FALSE(store.HasUnsavedChanges());
        });
        EXPECT_EQ(store.GetString(param.Key), param.TextAfterChange);
    });

    EXPECT_EQ(StoredText(param.Key), param.TextAfterChange);
    // Still one error: replacing the unreadable text with a good document logs nothing further.
    EXPECT_EQ(Errors().size(), 1u);
}

// Builds the fixed start of the logged message, with the offending text and its key. Each row then
// adds the detail it expects after "Exception:".
std::string Wrong(const std::string& text, const std::string& key) {
    return "Wrong json " + text + " from key " + key + " Exception:";
}

void LoadCoinsAndAddFive(const std::function<void()>& broken) {
    CoinsModel coins;
    // A count of 40 before the load shows that a failed read resets the model instead of leaving
    // it untouched. Adding 5 must therefore save 5; a kept value would have given 45.
    coins.CoinsCount = 40;
    coins.Load();
    EXPECT_EQ(coins.CoinsCount, 0);
    broken();
    coins.AddCoins(5);
}

// Rows use StartsWith where only the beginning of the detail is fixed and Eq where the whole
// message is. The out-of-range number is 2 to the power 63, one more than a signed 64-bit integer
// can hold, and it must be reported with its digits intact.
INSTANTIATE_TEST_SUITE_P(
    Models, BrokenDocumentTest,
    ::testing::Values(
        BrokenDocumentCase{"CoinsNotJson", "CoinsModel", "not json",
                           StartsWith(Wrong("not json", "CoinsModel") + "invalid JSON: "), LoadCoinsAndAddFive,
                           R"({"CoinsCount":5})"},
        BrokenDocumentCase{"CoinsCutShort", "CoinsModel", R"({"CoinsCount":12)",
                           StartsWith(Wrong(R"({"CoinsCount":12)", "CoinsModel") + "invalid JSON: "),
                           LoadCoinsAndAddFive, R"({"CoinsCount":5})"},
        BrokenDocumentCase{"CoinsAsString", "CoinsModel", R"({"CoinsCount":"many"})",
                           Eq(Wrong(R"({"CoinsCount":"many"})", "CoinsModel") +
                              ".CoinsCount: expected an integer, got string"),
                           LoadCoinsAndAddFive, R"({"CoinsCount":5})"},
        BrokenDocumentCase{"CoinsBeyondInt32", "CoinsModel", R"({"CoinsCount":9223372036854775808})",
                           Eq(Wrong(R"({"CoinsCount":9223372036854775808})", "CoinsModel") +
                              ".CoinsCount: the integer 9223372036854775808 is out of range"),
                           LoadCoinsAndAddFive, R"({"CoinsCount":5})"},
        BrokenDocumentCase{"CoinsDocumentIsAnArray", "CoinsModel", "[250]",
                           Eq(Wrong("[250]", "CoinsModel") + "expected an object, got array"), LoadCoinsAndAddFive,
                           R"({"CoinsCount":5})"},
        BrokenDocumentCase{"SettingsBrokenAfterAReadMember", "GameSettingsModel",
                           R"({"SoundEnabled":false,"MusicEnabled":{}})",
                           StartsWith(Wrong(R"({"SoundEnabled":false,"MusicEnabled":{}})", "GameSettingsModel") +
                                      ".MusicEnabled: "),
                           [](const std::function<void()>& broken) {
                               GameSettingsModel settings;
                               settings.Load();
                               // The document sets SoundEnabled to false before the faulty member,
                               // so true here means that the defaults were applied after the
                               // partial read.
                               EXPECT_TRUE(settings.SoundEnabled) << "the member read before the fault is reset";
                               EXPECT_TRUE(settings.MusicEnabled);
                               EXPECT_TRUE(settings.VibroEnabled);
                               broken();
                               // Only this switch is changed, yet the saved text contains all
                               // three members, because the whole model is written.
                               settings.ChangeVibro(false);
                           },
                           R"({"SoundEnabled":true,"MusicEnabled":true,"VibroEnabled":false})"},
        BrokenDocumentCase{"LevelUnknownName", "LevelsModel", R"({"CurrentLevel":"Level_three"})",
                           Eq(Wrong(R"({"CurrentLevel":"Level_three"})", "LevelsModel") +
                              ".CurrentLevel: 'Level_three' is not one of: LobbyScene, Level_one, Level_two"),
                           [](const std::function<void()>& broken) {
                               LevelsModel levels;
                               levels.Load();
                               // An unknown scene name falls back to the default Level_one, so the
                               // NextLevel call below must arrive at Level_two and save that.
                               EXPECT_EQ(levels.CurrentLevel, ScenesEnum::Level_one);
                               broken();
                               levels.NextLevel();
                           },
                           R"({"CurrentLevel":"Level_two"})"}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace progression
