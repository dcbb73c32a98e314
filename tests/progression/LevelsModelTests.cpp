/*
 * Checks how the current level advances, how it is stored and how scene values turn into text. The
 * parameterised tests put a text in the store, load a model from it and compare the level; those
 * that move on also reload the result in a second session. Levels are written by name but read by
 * name or number, so both forms have to keep loading.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "progression/LevelsModel.h"
#include "progression/ModelsTestSupport.h"
#include "progression/ScenesEnum.h"

namespace progression {
namespace {

// The text before the move, the level expected after it and the text that must then be stored.
struct NextLevelCase {
    std::string StoredText;
    ScenesEnum Next;
    std::string TextAfter;

    friend void PrintTo(const NextLevelCase& c, std::ostream* os) { *os << c.StoredText; }
};

class NextLevelTest : public testing::ModelsTest, public ::testing::WithParamInterface<NextLevelCase> {};

// The result is checked three times: in the live model, in the stored text and in a model loaded
// afresh, so a level that changed in memory without being saved fails.
TEST_P(NextLevelTest, MovesOnAndStartsAgainAfterTheLastLevel) {
    const auto& param = GetParam();
    StoreText("LevelsModel", param.StoredText);

    Session([&](engine::PreferenceStore&) {
        LevelsModel levels;
        levels.Load();
        levels.NextLevel();
        EXPECT_EQ(levels.CurrentLevel, param.Next);
    });

    EXPECT_EQ(StoredText("LevelsModel"), param.TextAfter);
    Session([&](engine::PreferenceStore&) {
        LevelsModel levels;
        levels.Load();
        EXPECT_EQ(levels.CurrentLevel, param.Next);
    });
}

// `Level_two` is the last level and wraps to `Level_one`, and the lobby leads to `Level_one` as
// well. 2147483647 is the largest 32-bit integer, where adding one would overflow; it too must end
// at `Level_one`.
INSTANTIATE_TEST_SUITE_P(
    Levels, NextLevelTest,
    ::testing::Values(
        NextLevelCase{R"({"CurrentLevel":"Level_two"})", ScenesEnum::Level_one, R"({"CurrentLevel":"Level_one"})"},
        NextLevelCase{R"({"CurrentLevel":"Level_one"})", ScenesEnum::Level_two, R"({"CurrentLevel":"Level_two"})"},
        NextLevelCase{R"({"CurrentLevel":"LobbyScene"})", ScenesEnum::Level_one, R"({"CurrentLevel":"Level_one"})"},
        NextLevelCase{R"({"CurrentLevel":2147483647})", ScenesEnum::Level_one, R"({"CurrentLevel":"Level_one"})"}));

struct StoredLevelCase {
    std::string StoredText;
    ScenesEnum Level;

    friend void PrintTo(const StoredLevelCase& c, std::ostream* os) { *os << c.StoredText; }
};

class StoredLevelTest : public testing::ModelsTest, public ::testing::WithParamInterface<StoredLevelCase> {};

TEST_P(StoredLevelTest, ReadsByNameOrNumber) {
    const auto& param = GetParam();
    StoreText("LevelsModel", param.StoredText);

    Session([&](engine::PreferenceStore& store) {
        LevelsModel levels;
        levels.Load();
        EXPECT_EQ(levels.CurrentLevel, param.Level);
        // A level stored as the number 2 stays a number after loading; the name form appears once
        // the model saves.
        EXPECT_EQ(store.GetString("LevelsModel"), param.StoredText) << "loading writes nothing";
    });
    EXPECT_THAT(Errors(), ::testing::IsEmpty());
}

// The number 2 and the name `Level_two` give the same level. An object without the member gives
// `LobbyScene`, the same as 0.
INSTANTIATE_TEST_SUITE_P(Levels, StoredLevelTest,
                         ::testing::Values(StoredLevelCase{R"({"CurrentLevel":2})", ScenesEnum::Level_two},
                                           StoredLevelCase{R"({"CurrentLevel":0})", ScenesEnum::LobbyScene},
                                           StoredLevelCase{R"({"CurrentLevel":"Level_two"})", ScenesEnum::Level_two},
                                           StoredLevelCase{"{}", ScenesEnum::LobbyScene}));

using LevelsModelTest = testing::ModelsTest;

TEST_F(LevelsModelTest, SetLevelSurvivesARestart) {
    Session([&](engine::PreferenceStore&) {
        LevelsModel levels;
        levels.Load();
        levels.SetLevel(ScenesEnum::Level_two);
    });

    // `SetLevel` saves by itself; the test makes no separate save call.
    EXPECT_EQ(StoredText("LevelsModel"), R"({"CurrentLevel":"Level_two"})");
    Session([&](engine::PreferenceStore&) {
        LevelsModel levels;
        levels.Load();
        EXPECT_EQ(levels.CurrentLevel, ScenesEnum::Level_two);
    });
}

TEST(SceneNameTest, IsTheMemberNameOrTheNumber) {
    EXPECT_EQ(SceneName(ScenesEnum::LobbyScene), "LobbyScene");
    EXPECT_EQ(SceneName(ScenesEnum::Level_one), "Level_one");
    EXPECT_EQ(SceneName(ScenesEnum::Level_two), "Level_two");
    // 7 belongs to no named scene, so the text is the number itself instead of an empty name or a
    // failure.
    EXPECT_EQ(SceneName(static_cast<ScenesEnum>(7)), "7");
}

}  // namespace
}  // namespace progression
