/*
 * Runs a race scene frame by frame and checks what the player would notice: which screen is up,
 * its phrase, the places, the saved level and the logged errors. A test calls `Start` to load a
 * level, advances time, and then steers the outcome by calling `Finish` on runners or pressing
 * screen buttons, so nobody has to really run the track. Whether a bot's movement flow is running
 * serves throughout as the sign that the countdown has released the runners. Two small components
 * do their work inside `Update`, because a click or a finish at the limit has to happen within a
 * frame and not between two.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "SceneLogicTestSupport.h"
#include "engine/core/MainThread.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "gameplay/BotMoveController.h"
#include "gameplay/BotStickmanController.h"
#include "gameplay/GameplayUI.h"
#include "gameplay/LoseUI.h"
#include "gameplay/PlayerMoveController.h"
#include "gameplay/PlayerStickmanController.h"
#include "gameplay/StickmanTag.h"
#include "gameplay/WinUI.h"

namespace gameplay::testing {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

/// The button named `name` under `under`.
engine::ui::Button& ButtonNamed(engine::GameObject& under, const std::string& name) {
    // The first match wins. The result is a reference, so a missing button has to end in an
    // exception rather than a null.
    for (auto* button : under.GetComponentsInChildren<engine::ui::Button>()) {
        if (button->Owner().Name() == name) return *button;
    }
    throw std::runtime_error("no button " + name);
}

/// The phrase of a game-over screen.
std::string Phrase(engine::Component& screen) {
    // Returns a copy of the text, so the result stays valid if the screen is destroyed later.
    for (auto* text : screen.Owner().GetComponentsInChildren<engine::ui::Text>()) {
        if (text->Owner().Name() == "Phrase") return text->Content;
    }
    throw std::runtime_error("no phrase");
}

/// Presses a button in its per-frame step, as the window's input does inside a frame (a scene
/// change the click starts then waits for the end of the frame).
class PressInFrame : public engine::Component {
public:
    // The press still to be made; null means there is nothing to do.
    engine::ui::Button* Button = nullptr;
    void Update() override {
        // The pointer is cleared before the press, so the click happens once even though `Update`
        // keeps being called on this object in later frames.
        if (engine::ui::Button* button = std::exchange(Button, nullptr)) button->Press();
    }
};

// The helpers look the runners up through `Logic()` on every call and keep no pointers, so they
// follow a scene change. They need a level loaded by `Start` first.
class GameSceneLogicTest : public SceneLogicWorld {
protected:
    /// Presses `button` during the next frame.
    void Press(engine::ui::Button& button) {
        // `Update` makes the press, so it takes effect only once a frame has run; the single frame
        // below provides that.
        _engine.GetWorld().CreateObject("Presser").AddComponent<PressInFrame>().Button = &button;
        _engine.RunFrames(1);
    }
    /// Runs until the race flow released the runners (the bots' movement flows run).
    void RunUntilReleased() {
        // A failed assertion here leaves only this helper, and the calling test goes on. The limit
        // keeps a race that never starts from hanging the run.
        ASSERT_TRUE(_engine.RunUntil([&] { return BotMove(0).IsMoveProcessRunning(); }, 10 * 60));
    }
    // `i` is the index in the logic's bot list, and `at` throws if that bot was not created. The
    // movement controller sits on the same object as the stickman controller.
    BotMoveController& BotMove(std::size_t i) {
        return *Logic().BotStickmen().at(i)->Owner().GetComponent<BotMoveController>();
    }
    // Needs a created player; tests in which creation may fail read `PlayerStickman()` as a
    // pointer instead.
    PlayerStickmanController& Player() { return *Logic().PlayerStickman(); }
    // A null screen counts as not shown, so an `EXPECT_FALSE` on it also holds when no such screen
    // is live. Only the object's own active flag is read, not its parents'.
    bool Shown(engine::Component* screen) { return screen && screen->Owner().ActiveSelf(); }
};

TEST_F(GameSceneLogicTest, RunnersAreCreatedAtTheirStartsWithDistinctTagsAndHeldUntilTheCountdownEnds) {
    Start();
    GameSceneLogic& logic = Logic();
    ASSERT_NE(logic.PlayerStickman(), nullptr);
    EXPECT_EQ(logic.PlayerStickman()->ConfigId(), "Player");
    EXPECT_EQ(logic.PlayerStickman()->GetTransform().Position(), engine::Vector3(0.0f));
    ASSERT_EQ(logic.BotStickmen().size(), 4u);
    std::vector<std::string> tags;
    // The player starts at the origin and bot `i` at x = 2 * (i + 1), so the four bots stand at 2,
    // 4, 6 and 8.
    for (std::size_t i = 0; i < 4; ++i) {
        BotStickmanController* bot = logic.BotStickmen()[i];
        EXPECT_EQ(bot->ConfigId(), "Bot");
        EXPECT_EQ(bot->GetTransform().Position(), engine::Vector3(2.0f * static_cast<float>(i + 1), 0.0f, 0.0f));
        tags.push_back(bot->StickmanTag()->Tag());
    }
    // The order of the tags is left open; what matters is that each of the four is given out
    // exactly once.
    EXPECT_THAT(tags, UnorderedElementsAre("Ann", "Bob", "Cid", "Dee"));
    EXPECT_TRUE(Shown(Live<GameplayUI>()));

    // The two checks stand at 2.5 and 3.5 seconds, on either side of the three-second countdown.
    RunSeconds(2.5);
    EXPECT_FALSE(BotMove(0).IsMoveProcessRunning()) << "released before the countdown ended";
    RunSeconds(1.0);
    EXPECT_TRUE(BotMove(3).IsMoveProcessRunning());
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(GameSceneLogicTest, AWinShowsTheWinScreenAndItsButtonPlaysTheNextLevel) {
    Start();
    RunUntilReleased();
    // No bot has finished yet, so this call takes first place.
    Player().Finish();
    // The in-race screen goes at once while the win screen waits: it must still be hidden after
    // 0.1 seconds and visible after 1.1.
    RunSeconds(0.1);
    EXPECT_FALSE(Shown(Live<GameplayUI>()));
    EXPECT_FALSE(Shown(Live<WinUI>())) << "shown before the delay";
    RunSeconds(1.0);
    ASSERT_TRUE(Shown(Live<WinUI>()));
    EXPECT_FALSE(Shown(Live<LoseUI>()));
    EXPECT_EQ(Phrase(*Live<WinUI>()), "First!");

    Press(ButtonNamed(Live<WinUI>()->Owner(), "NextLevelButton"));
    RunUntilScene("Level_two");
    EXPECT_EQ(_players->LevelsModel->CurrentLevel, progression::ScenesEnum::Level_two);
    EXPECT_THAT(_store->GetString("LevelsModel"), HasSubstr("Level_two")) << "the next level is saved";
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(GameSceneLogicTest, ThirdPlaceLosesWhileTheBotsRunOnAndTakeTheOtherPlaces) {
    Start();
    RunUntilReleased();
    // Places follow the order of the `Finish` calls: bot 2 is first, bot 0 second and the player
    // third.
    Logic().BotStickmen()[2]->Finish();
    Logic().BotStickmen()[0]->Finish();
    Player().Finish();
    RunSeconds(1.2);
    ASSERT_TRUE(Shown(Live<LoseUI>()));
    EXPECT_FALSE(Shown(Live<WinUI>()));
    EXPECT_EQ(Phrase(*Live<LoseUI>()), "Third!");
    EXPECT_EQ(Player().Place(), Place::Third);
    EXPECT_TRUE(BotMove(1).IsMoveProcessRunning()) << "bots still racing are not stopped by the player's finish";
    EXPECT_TRUE(BotMove(3).IsMoveProcessRunning());
    // The count goes on after the player's finish, so these two calls give fourth and fifth place.
    Logic().BotStickmen()[3]->Finish();
    Logic().BotStickmen()[1]->Finish();
    EXPECT_EQ(Logic().BotStickmen()[3]->Place(), Place::Fourth);
    EXPECT_EQ(Logic().BotStickmen()[1]->Place(), Place::Fifth);

    // The scene name is the same before and after a replay, so a different logic object is what
    // proves the reload. The old pointer is only compared, never dereferenced.
    GameSceneLogic* before = &Logic();
    Press(ButtonNamed(Live<LoseUI>()->Owner(), "ReplayButton"));
    RunSeconds(0.1);
    EXPECT_NE(&Logic(), before) << "the level is loaded again";
    EXPECT_EQ(_engine.Scenes().ActiveSceneName(), "Level_one");
    EXPECT_EQ(_players->LevelsModel->CurrentLevel, progression::ScenesEnum::Level_one);
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(GameSceneLogicTest, TheTimeRunsOutWhenLessThanOneWholeSecondRemains) {
    Start({.LevelTime = 3});
    RunUntilReleased();
    // Whole seconds are counted by cutting off the fraction. With a level time of 3, 1.05 seconds
    // remain here, which counts as 1 and the race goes on; 0.1 seconds later 0.95 remain, which
    // counts as 0 and ends it.
    RunSeconds(1.95);
    EXPECT_TRUE(Shown(Live<GameplayUI>())) << "more than one second remains";
    RunSeconds(0.1);
    EXPECT_FALSE(Shown(Live<GameplayUI>())) << "less than one second remains";
    // Running out of time stops the bots, unlike the player's own finish, after which they run on.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(BotMove(i).IsMoveProcessRunning()) << "bot " << i;
    RunSeconds(1.0);
    ASSERT_TRUE(Shown(Live<LoseUI>()));
    EXPECT_EQ(Phrase(*Live<LoseUI>()), "Out of time!");
    EXPECT_EQ(Player().Place(), Place::NotFinished);
    EXPECT_THAT(Errors(), IsEmpty());
}

/// Finishes the player in the per-frame step of the first frame in which the race's time is up,
/// before the race flow looks at the frame.
class FinishWhenTimeIsUp : public engine::Component {
public:
    // Must be set before the first frame runs, because `Update` dereferences it without a check.
    GameSceneLogic* Logic = nullptr;
    int LevelTime = 0;
    bool Finished = false;
    void Update() override {
        const engine::Duration now = engine::MainThread::CurrentGameTime();
        auto* bot = Logic->BotStickmen().front()->Owner().GetComponent<BotMoveController>();
        if (!_release) {
            // The flow released the runners in the previous frame's work, at that frame's time.
            if (bot->IsMoveProcessRunning()) _release = _previous;
        }
        // Has to come after the release check above, which needs the time of the frame before this
        // one.
        _previous = now;
        // Until the release is known there is no deadline to measure against.
        if (!_release || Finished) return;
        const engine::Duration remaining = *_release + std::chrono::seconds(LevelTime) - now;
        // The cast cuts toward zero, so anything under one second counts as 0. With a level time
        // of 2, exactly 1 second after the release still counts as 1, and the first frame past
        // that point finishes the player.
        if (std::chrono::duration_cast<std::chrono::seconds>(remaining).count() <= 0) {
            Logic->PlayerStickman()->Finish();
            Finished = true;
        }
    }

private:
    // Empty until a bot is first seen moving; from then on it holds the game time from which the
    // level time is counted.
    std::optional<engine::Duration> _release;
    engine::Duration _previous{};
};

// Finish and timeout fall in the same frame here, and the finish has to take precedence: a win
// with first place, not "Out of time!".
TEST_F(GameSceneLogicTest, AFinishInTheFrameTheTimeRunsOutWins) {
    Start({.LevelTime = 2});
    auto& finisher = _engine.GetWorld().CreateObject("Finisher").AddComponent<FinishWhenTimeIsUp>();
    finisher.Logic = &Logic();
    finisher.LevelTime = 2;
    ASSERT_TRUE(_engine.RunUntil([&] { return finisher.Finished; }, 10 * 60));
    RunSeconds(1.2);
    ASSERT_TRUE(Shown(Live<WinUI>()));
    EXPECT_FALSE(Shown(Live<LoseUI>()));
    EXPECT_EQ(Phrase(*Live<WinUI>()), "First!");
    EXPECT_TRUE(BotMove(0).IsMoveProcessRunning()) << "a finish does not stop the bots";
    EXPECT_THAT(Errors(), IsEmpty());
}

TEST_F(GameSceneLogicTest, BackDuringTheCountdownGoesToTheLobbyQuietly) {
    Start();
    RunSeconds(1.0);
    Press(ButtonNamed(Live<GameplayUI>()->Owner(), "BackButton"));
    RunUntilScene("LobbyScene");
    // Long enough for the rest of the countdown to pass, so a race flow that survived the scene
    // change would show itself by a screen or a logged error.
    RunSeconds(5.0);
    EXPECT_EQ(Live<GameSceneLogic>(), nullptr);
    for (auto* screen : _engine.GetWorld().FindObjectsOfType<GameOverUI>()) {
        // A screen may still be found as long as it is inactive or already marked destroyed.
        EXPECT_FALSE(screen->Owner().ActiveInHierarchy() && !screen->Owner().IsDestroyed());
    }
    EXPECT_THAT(Errors(), IsEmpty());
}

// The cases fill this aggregate by position, so the order of the fields matters.
struct FailureCase {
    const char* name;
    LevelSetup setup;
    progression::ScenesEnum level;
    std::size_t bots;     // bots created before the failure
    bool player;          // whether the player's runner was created
    const char* message;  // part of the logged error
    // GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
    // raw bytes of the struct.
    friend void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }
};

class GameSceneLogicFailureTest : public GameSceneLogicTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GameSceneLogicFailureTest, InjectionStopsWithAnErrorAndNoRaceStarts) {
    const FailureCase& failure = GetParam();
    Start(failure.setup, failure.level);
    GameSceneLogic& logic = Logic();
    EXPECT_FALSE(logic.RaceTask().has_value());
    EXPECT_EQ(logic.PlayerStickman() != nullptr, failure.player);
    EXPECT_EQ(logic.BotStickmen().size(), failure.bots);
    // The world is counted separately from the logic's list, so a runner that was created but not
    // listed would be noticed.
    EXPECT_EQ(_engine.GetWorld().FindObjectsOfType<BotStickmanController>().size(), failure.bots)
        << "runners created until the failure stay";
    EXPECT_THAT(Errors(), Contains(HasSubstr(failure.message)));
    // Longer than the countdown, so a race that had started after all would be visible by now.
    RunSeconds(5.0);
    EXPECT_FALSE(Shown(Live<GameplayUI>())) << "the race flow never showed the in-race screen";
    EXPECT_FALSE(Shown(Live<LoseUI>()));
}

// The expected counts show the order of creation: level record, player, then bots one at a time.
// Three starts with two ids leave two bots, while a missing tag or an unknown id for the second
// bot leaves one; the "bot 1" in the tag message counts from zero. An unknown player or level
// stops before any runner exists. The names become part of the test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, GameSceneLogicFailureTest,
                         ::testing::Values(FailureCase{"TooFewBotIds",
                                                       {.BotStarts = 3, .Bots = R"(["Bot","Bot"])"},
                                                       progression::ScenesEnum::Level_one,
                                                       2,
                                                       true,
                                                       "names 2 bots for 3 start positions"},
                                           FailureCase{
                                               "TooFewBotTags",
                                               {.BotStarts = 2, .Bots = R"(["Bot","Bot"])", .BotTags = R"(["Ann"])"},
                                               progression::ScenesEnum::Level_one,
                                               1,
                                               true,
                                               "No bot tag is left for bot 1"},
                                           FailureCase{"UnknownBotId",
                                                       {.BotStarts = 2, .Bots = R"(["Bot","Ghost"])"},
                                                       progression::ScenesEnum::Level_one,
                                                       1,
                                                       true,
                                                       "bot runner record 'Ghost'"},
                                           FailureCase{"UnknownPlayerId",
                                                       {.Player = "Nobody"},
                                                       progression::ScenesEnum::Level_one,
                                                       0,
                                                       false,
                                                       "player runner record 'Nobody'"},
                                           FailureCase{"UnknownLevel",
                                                       {.LevelTwoRecord = false},
                                                       progression::ScenesEnum::Level_two,
                                                       0,
                                                       false,
                                                       "level record 'Level_two'"}),
                         [](const auto& info) { return std::string(info.param.name); });

/// A game at `GetParam()` frames a second.
class CountdownAtFrameRate : public SceneLogicWorld, public ::testing::WithParamInterface<int> {
protected:
    // The frame step is a whole number of nanoseconds, rounded down: 16,666,666 at 60 frames a
    // second and 21,276,595 at 47. A second's worth of frames therefore falls a few nanoseconds
    // short of a second.
    CountdownAtFrameRate() : SceneLogicWorld(engine::Duration(1'000'000'000 / GetParam())) {}
    BotMoveController& BotMove(std::size_t i) {
        return *Logic().BotStickmen().at(i)->Owner().GetComponent<BotMoveController>();
    }
};

TEST_P(CountdownAtFrameRate, TheLastWordAppearsInTheFrameThePlayersInputTurnsOn) {
    const int fps = GetParam();
    Start();
    // The race turns the player's input on and releases the bots in one step; the level of the
    // test has no joystick to show, so a bot's movement flow tells the moment.
    const auto inputOn = [&] { return BotMove(0).IsMoveProcessRunning(); };
    engine::ui::Text* word = nullptr;
    for (auto* text : Live<GameplayUI>()->Owner().GetComponentsInChildren<engine::ui::Text>()) {
        if (text->Owner().Name() == "CountdownText") word = text;
    }
    ASSERT_NE(word, nullptr);
    ASSERT_EQ(word->Content, "3");
    ASSERT_FALSE(inputOn());

    // Zero means "not seen yet", which is why the frames are counted from 1.
    int wordFrame = 0;
    int inputFrame = 0;
    // Stops as soon as both events are seen, or after ten seconds' worth of frames.
    for (int frame = 1; frame <= 10 * fps && (wordFrame == 0 || inputFrame == 0); ++frame) {
        _engine.RunFrames(1);
        // Both conditions are read after the same frame, so equal numbers mean that the two
        // changes came in one frame.
        if (wordFrame == 0 && word->Content == "GO!") wordFrame = frame;
        if (inputFrame == 0 && inputOn()) inputFrame = frame;
    }
    // Without this, a race that never started would leave both numbers at 0 and pass the
    // comparison below.
    ASSERT_NE(inputFrame, 0) << "the race started";
    EXPECT_EQ(wordFrame, inputFrame) << "the last word comes with the start";
    // Allows two frames either way: 178 to 182 at 60 frames a second, 139 to 143 at 47.
    EXPECT_NEAR(inputFrame, 3 * fps, 2) << "after the three seconds of the countdown";
    EXPECT_THAT(Errors(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(GameSceneLogic, CountdownAtFrameRate, ::testing::Values(60, 47),
                         [](const auto& info) { return std::to_string(info.param) + "fps"; });

}  // namespace
}  // namespace gameplay::testing
