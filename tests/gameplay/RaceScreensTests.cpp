// The race screens on the real engine loop: the countdown, the level time, showing and hiding
// with the cancellation source, the buttons and the game-over phrases.

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "RaceScreensFixture.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "gameplay/CountdownTimer.h"
#include "gameplay/GameplayUI.h"
#include "gameplay/LoseUI.h"
#include "gameplay/Timer.h"
#include "gameplay/WinUI.h"
#include "tasks/TaskErrors.h"
#include "util/Errors.h"

namespace gameplay {

// The runners' definition of the finishing places is not part of the screens.
enum class Place : std::int32_t;

namespace {

using testing::RaceScreensTest;

// `Place` is only declared here with its underlying type, so there are no enumerators to name and
// places are made from numbers.
Place PlaceOf(int number) { return static_cast<Place>(number); }

// The object has to hold a `Text`, as the component is used without a null check.
std::string TextOf(engine::GameObject& object) { return object.GetComponent<engine::ui::Text>()->Content; }

// Reads x alone, which stands for the whole scale as long as the animations scale evenly.
float ScaleOf(engine::GameObject& object) { return object.GetTransform().LocalScale().x; }

// -- Countdown --------------------------------------------------------------------------------

struct CountdownCase {
    int seconds;
    /// The text half a second into each of the first five seconds after `Show`.
    std::vector<std::string> texts;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `CountdownCase`.
void PrintTo(const CountdownCase& c, std::ostream* out) { *out << "CountdownSeconds " << c.seconds; }

class Countdown : public RaceScreensTest, public ::testing::WithParamInterface<CountdownCase> {};

// Samples the countdown in the middle of its one-second steps, at 0.5 s, 1.5 s and so on, where a
// frame of rounding cannot change which text is showing.
TEST_P(Countdown, ShowsEachNumberThenTheLastWordEachShrinkingAwayWithinASecond) {
    const CountdownCase& c = GetParam();
    Load(testing::CommonDocument(c.seconds));
    auto& countdown = Get<CountdownTimer>();
    engine::GameObject& text = Find("CountdownText");

    countdown.Show();
    EXPECT_EQ(TextOf(text), std::to_string(c.seconds));
    EXPECT_TRUE(countdown.Owner().ActiveSelf());
    RunSeconds(0.5);
    for (std::size_t second = 0; second < c.texts.size(); ++second) {
        SCOPED_TRACE("second " + std::to_string(second));
        EXPECT_EQ(TextOf(text), c.texts[second]);
        // Every shown word is halfway shrunk half a second in; after the last word, nothing moves.
        const bool moving = second <= static_cast<std::size_t>(c.seconds) && c.seconds > 0;
        // From 3, samples 0 to 3 fall on "3", "2", "1" and "GO!", each at scale 0.5, and sample 4
        // finds the last word shrunk to 0. From 0 nothing is animated, so the scale stays at 1.
        EXPECT_NEAR(ScaleOf(text), moving ? 0.5f : (c.seconds > 0 ? 0.0f : 1.0f), 0.02f);
        RunSeconds(1.0);
    }
    // The loop ends well past the countdown: from 3 it stops at 5.5 s, while the countdown takes 4
    // s.
    EXPECT_FALSE(countdown.CurrentTween().IsActive()) << "the countdown lasts N + 1 seconds";
}

// The repeated last text is a sample taken after the end, showing that the word stays in place. A
// countdown from 0 shows "0" and never reaches the last word.
INSTANTIATE_TEST_SUITE_P(RaceScreens, Countdown,
                         ::testing::Values(CountdownCase{3, {"3", "2", "1", "GO!", "GO!"}},
                                           CountdownCase{1, {"1", "GO!", "GO!"}}, CountdownCase{0, {"0", "0"}}),
                         [](const auto& info) { return "From" + std::to_string(info.param.seconds); });

TEST_F(RaceScreensTest, HidingTheCountdownKillsItWhereItIsWithoutCompletingIt) {
    Load();
    auto& countdown = Get<CountdownTimer>();
    engine::GameObject& text = Find("CountdownText");
    countdown.Show();
    // Copied while the countdown is shown, to see that hiding reaches tokens already handed out.
    const tasks::CancellationToken token = countdown.ShowToken();
    RunSeconds(1.5);

    countdown.Hide();
    // Long enough for a surviving countdown to run through its remaining steps, 4.5 s in all
    // against the 4 s it needs.
    RunSeconds(3.0);
    // Hidden at 1.5 s, the countdown is halfway through its second step, hence "2" at scale 0.5.
    EXPECT_EQ(TextOf(text), "2") << "no further step ran";
    EXPECT_NEAR(ScaleOf(text), 0.5f, 0.02f);
    // Tells a killed tween from a finished one: completing it would have jumped to the final
    // state.
    EXPECT_FALSE(countdown.CurrentTween().IsComplete());
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_FALSE(countdown.Owner().ActiveSelf());
}

TEST_F(RaceScreensTest, ShowingTheCountdownAgainStartsItOverAndEndsTheEarlierOne) {
    Load();
    auto& countdown = Get<CountdownTimer>();
    engine::GameObject& text = Find("CountdownText");
    countdown.Show();
    RunSeconds(1.5);
    ASSERT_EQ(TextOf(text), "2");

    // The first countdown is 1.5 s in, so its next steps would fall 0.5 s and 1.5 s into the new
    // one.
    countdown.Show();
    EXPECT_EQ(TextOf(text), "3");
    // Three quarters into each second of the new countdown: past where the first one would step.
    for (const char* expected : {"3", "2", "1", "GO!"}) {
        SCOPED_TRACE(expected);
        RunSeconds(0.75);
        EXPECT_EQ(TextOf(text), expected) << "only the new countdown steps";
        // Three quarters through a second, a quarter of the scale is left. A second tween on the
        // same text would disturb this value.
        EXPECT_NEAR(ScaleOf(text), 0.25f, 0.02f);
        // Completes the second, so that the next 0.75 s is again measured from a step.
        RunSeconds(0.25);
    }
}

// -- Level time -------------------------------------------------------------------------------

struct LevelTimeCase {
    int levelTime;
    /// The text half a second into each second after `Activate`.
    std::vector<std::string> texts;
};

void PrintTo(const LevelTimeCase& c, std::ostream* out) { *out << "LevelTime " << c.levelTime; }

class LevelTime : public RaceScreensTest, public ::testing::WithParamInterface<LevelTimeCase> {};

// Follows the level time through the task that `StartTimer` returns, so its end can be checked as
// well as its text.
TEST_P(LevelTime, CountsDownFromActivateOneGameSecondApartAndEndsASecondAfterZero) {
    const LevelTimeCase& c = GetParam();
    Load(testing::CommonDocument(), testing::LevelsDocument(c.levelTime));
    auto& timer = Get<Timer>();
    engine::GameObject& text = Find("TimerText");

    timer.Show();
    EXPECT_EQ(TextOf(text), std::to_string(c.levelTime));
    // `Show` only puts up the starting value; two seconds would be enough to reveal a timer that
    // began counting on its own.
    RunSeconds(2.0);
    EXPECT_EQ(TextOf(text), std::to_string(c.levelTime)) << "nothing counts before Activate";

    const tasks::IKiwoTask<> flow = timer.StartTimer(timer.ShowToken());
    RunSeconds(0.5);
    for (std::size_t second = 0; second < c.texts.size(); ++second) {
        SCOPED_TRACE("second " + std::to_string(second));
        EXPECT_EQ(TextOf(text), c.texts[second]);
        // Still pending while "0" is showing, because zero gets a full second too.
        EXPECT_EQ(flow.Status(), tasks::KiwoTaskStatus::Pending);
        RunSeconds(1.0);
    }
    // From 2, the samples lie at 0.5 s, 1.5 s and 2.5 s, the task ends at 3 s, and this check
    // comes at 3.5 s.
    EXPECT_EQ(flow.Status(), tasks::KiwoTaskStatus::Resolved);
    EXPECT_EQ(TextOf(text), "0");
}

// A level time of N has N + 1 texts, since zero is shown as well; a level time of 0 therefore
// still lasts one second.
INSTANTIATE_TEST_SUITE_P(RaceScreens, LevelTime,
                         ::testing::Values(LevelTimeCase{2, {"2", "1", "0"}}, LevelTimeCase{0, {"0"}},
                                           LevelTimeCase{10, {"10", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0"}}),
                         [](const auto& info) { return "From" + std::to_string(info.param.levelTime); });

TEST_F(RaceScreensTest, TheLevelTimeStopsWhereItIsWhenTheSceneTokenOrItsHideCancelsIt) {
    Load(testing::CommonDocument(), testing::LevelsDocument(10));
    auto& timer = Get<Timer>();
    engine::GameObject& text = Find("TimerText");
    // Has to run before the first `Show`, which creates the source and would make the call valid.
    EXPECT_THROW(timer.Activate(), util::InvalidOperationException) << "nothing to stop it before a Show";

    timer.Show();
    timer.Activate();
    RunSeconds(1.5);
    _tokens.SceneTokenCancel();
    EXPECT_TRUE(timer.ShowToken().IsCancellationRequested()) << "the scene token cancels the screen's source";
    // Had the count gone on, the text would be well below "9" by now.
    RunSeconds(3.0);
    EXPECT_EQ(TextOf(text), "9");

    _tokens.CreateSceneToken();  // as the next scene's load does
    // This show starts again from 10, so the "9" expected after another 1.5 s is a new count and
    // not the text left from before.
    timer.Show();
    EXPECT_FALSE(timer.ShowToken().IsCancellationRequested());
    const tasks::IKiwoTask<> flow = timer.StartTimer(timer.ShowToken());
    RunSeconds(1.5);
    timer.Hide();
    RunSeconds(2.0);
    EXPECT_EQ(TextOf(text), "9");
    // The hide ends the task with a cancellation error rather than resolving it or leaving it
    // pending.
    EXPECT_TRUE(util::ErrorIs<tasks::TaskCanceledException>(flow.Error()));
    EXPECT_TRUE(_log.Of(engine::LogType::Error).empty()) << "a cancelled level time is not reported";
}

TEST_F(RaceScreensTest, TheLevelTimeOfALevelWithoutARecordFailsAtShowNamingTheLevel) {
    // The levels document describes "Level_one" only, so the current level has no record to take
    // its time from.
    Load(testing::CommonDocument(), testing::LevelsDocument(), progression::ScenesEnum::Level_two);
    // Caught by hand because the message matters too: it has to name the level.
    try {
        Get<Timer>().Show();
        FAIL() << "Show should fail";
    } catch (const util::NullReferenceException& error) {
        EXPECT_NE(std::string(error.what()).find("'Level_two'"), std::string::npos) << error.what();
    }
    EXPECT_THROW(Get<GameplayUI>().Show(), util::NullReferenceException) << "the in-race screen shows the level time";
}

TEST_F(RaceScreensTest, AScreenWhoseSceneLeftAReferenceEmptyFailsNamingTheField) {
    Load();
    // `_nextLevelButton` is missing altogether and `_gameOverPhrase` is null. The error has to
    // name the first of them, so the order in which `Show` checks its fields counts.
    _folder.Write("assets/templates/Bare.json", R"({"objects": [{"name": "BareWin", "components": [
        {"type": "RectTransform"}, {"type": "WinUI", "fields": {"_gameOverPhrase": null}}]}]})");
    engine::GameObject& bare =
        engine::SceneLoader(_engine.GetWorld()).Instantiate(*_resources.LoadTemplate("Bare"), "templates/Bare");
    try {
        bare.GetComponent<WinUI>()->Show();
        FAIL() << "Show should fail";
    } catch (const util::NullReferenceException& error) {
        EXPECT_NE(std::string(error.what()).find("'BareWin' has no _nextLevelButton"), std::string::npos)
            << error.what();
    }
}

// -- Showing and hiding -----------------------------------------------------------------------

TEST_F(RaceScreensTest, EveryShowGivesAFreshUncancelledSourceAndHideCancelsTheCurrentOne) {
    Load();
    auto& screen = Get<GameplayUI>();
    EXPECT_FALSE(screen.ShowToken().CanBeCanceled()) << "no source before the first Show";

    screen.Show();
    // A token is kept from each show, because `ShowToken` gives only the current one.
    const tasks::CancellationToken first = screen.ShowToken();
    EXPECT_TRUE(screen.Owner().ActiveInHierarchy());
    EXPECT_TRUE(first.CanBeCanceled());
    screen.Show();
    const tasks::CancellationToken second = screen.ShowToken();
    EXPECT_FALSE(second == first);
    // Showing again swaps the source without cancelling it, so work holding the first token is not
    // told to stop by the second show.
    EXPECT_FALSE(first.IsCancellationRequested()) << "a replaced source is not cancelled";

    screen.Hide();
    EXPECT_TRUE(second.IsCancellationRequested());
    EXPECT_FALSE(screen.Owner().ActiveSelf());
    screen.Hide();  // hiding again changes nothing
    EXPECT_FALSE(screen.Owner().ActiveSelf());
}

// -- Buttons ----------------------------------------------------------------------------------

class InRaceButton : public RaceScreensTest, public ::testing::WithParamInterface<std::string> {};

// The events have to be raised before the screen hides, and hiding has to clear them. The order is
// observed from inside the handlers.
TEST_P(InRaceButton, RaisesItsEventOnceWhileTheScreenIsShownThenHidesIt) {
    Load();
    auto& screen = Get<GameplayUI>();
    auto& countdown = Get<CountdownTimer>();
    screen.Show();
    std::vector<std::string> raised;
    // Records whether the screen is active at the moment of the event, which could no longer be
    // told after `Press` returns.
    const auto note = [&](const char* event) {
        raised.push_back(std::string(event) + (screen.Owner().ActiveSelf() ? " while shown" : " while hidden"));
    };
    screen.OnReplayButtonClickEvent.Subscribe([&] { note("replay"); });
    screen.OnBackButtonClickEvent.Subscribe([&] { note("back"); });
    // Searched under this screen only, because the lose screen has a "ReplayButton" of its own.
    engine::ui::Button& button = *Find(GetParam(), &screen.Owner()).GetComponent<engine::ui::Button>();

    button.Press();
    // The second press must add nothing to `raised`.
    button.Press();
    EXPECT_EQ(raised, std::vector<std::string>{GetParam() == "BackButton" ? "back while shown" : "replay while shown"});
    EXPECT_FALSE(screen.Owner().ActiveSelf());
    EXPECT_FALSE(countdown.Owner().ActiveSelf()) << "the countdown hides with the screen";
    EXPECT_FALSE(countdown.CurrentTween().IsActive());
    // The sum covers the event that was not raised too: pressing one button also clears the
    // other's subscribers.
    EXPECT_EQ(screen.OnReplayButtonClickEvent.Count() + screen.OnBackButtonClickEvent.Count(), 0u)
        << "both events drop their subscribers";

    screen.Show();
    button.Press();
    EXPECT_EQ(raised.size(), 1u) << "a new show starts without the old subscribers";
}

INSTANTIATE_TEST_SUITE_P(RaceScreens, InRaceButton, ::testing::Values("ReplayButton", "BackButton"));

class GameOverButton : public RaceScreensTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GameOverButton, RaisesItsEventOnceThenHidesTheScreenAndStopsThePhrasesPulse) {
    Load();
    const bool win = GetParam();
    // One branch is cast to the base class so that both have a common type; `WinUI` and `LoseUI`
    // are otherwise unrelated to the conditional operator.
    GameOverUI& screen = win ? static_cast<GameOverUI&>(Get<WinUI>()) : Get<LoseUI>();
    util::Event<>& event = win ? Get<WinUI>().OnNextLevelButtonClickEvent : Get<LoseUI>().OnReplayButtonClickEvent;
    engine::ui::Button& button =
        *Find(win ? "NextLevelButton" : "ReplayButton", &screen.Owner()).GetComponent<engine::ui::Button>();
    engine::GameObject& phrase = Find("Phrase", &screen.Owner());

    // Both places have a phrase in the fixture's document, as `SetStatus` throws for one without.
    screen.SetStatus(GameOverStatus::Finished, PlaceOf(win ? 1 : 2));
    screen.Show();
    int shownRaises = 0;
    // A raise while shown adds 1 and one while hidden adds 100, so a total of exactly 1 proves a
    // single raise at the right time.
    event.Subscribe([&] { shownRaises += screen.Owner().ActiveSelf() ? 1 : 100; });
    // The pulse takes 0.5 s up to 1.5 and 0.5 s back, one second a round. At 0.25 s and 0.75 s the
    // scale is therefore 1.25, once rising and once falling.
    RunSeconds(0.25);
    EXPECT_NEAR(ScaleOf(phrase), 1.25f, 0.02f) << "halfway to the pulse's scale";
    RunSeconds(0.5);
    EXPECT_NEAR(ScaleOf(phrase), 1.25f, 0.02f) << "halfway back";
    // Ten whole rounds, which brings the pulse back to the same point at 10.75 s.
    RunSeconds(10.0);
    EXPECT_TRUE(screen.CurrentTween().IsActive()) << "the pulse repeats endlessly";
    EXPECT_NEAR(ScaleOf(phrase), 1.25f, 0.02f);

    button.Press();
    button.Press();
    EXPECT_EQ(shownRaises, 1);
    EXPECT_FALSE(screen.Owner().ActiveSelf());
    EXPECT_EQ(event.Count(), 0u);
    EXPECT_FALSE(screen.CurrentTween().IsActive());
    EXPECT_FALSE(screen.CurrentTween().IsComplete()) << "killed, not completed";
    EXPECT_TRUE(screen.ShowToken().IsCancellationRequested());
}

INSTANTIATE_TEST_SUITE_P(RaceScreens, GameOverButton, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Win" : "Lose"; });

// -- Game-over phrases ------------------------------------------------------------------------

struct PhraseCase {
    GameOverStatus status;
    int place;
    std::string phrase;
};

// Serves both the printed parameter and the test name, so the result has to be unique among the
// cases and free of spaces and punctuation. The place is added only for `Finished`, the one status
// whose phrase depends on it.
std::string NameOf(const PhraseCase& c) {
    switch (c.status) {
        case GameOverStatus::Died: return "Died";
        case GameOverStatus::TimeOut: return "TimeOut";
        case GameOverStatus::Finished: return "FinishedPlace" + std::to_string(c.place);
    }
    // Reached by a value outside the enumeration, such as the 7 used in the cases below.
    return "UnknownStatus";
}

void PrintTo(const PhraseCase& c, std::ostream* out) { *out << NameOf(c); }

class GameOverPhrase : public RaceScreensTest, public ::testing::WithParamInterface<PhraseCase> {};

TEST_P(GameOverPhrase, ComesFromTheConfigurationOnBothScreens) {
    Load();
    // Both pointers are cast to the base class because a braced list needs a single element type.
    for (GameOverUI* screen : {static_cast<GameOverUI*>(&Get<WinUI>()), static_cast<GameOverUI*>(&Get<LoseUI>())}) {
        engine::GameObject& phrase = Find("Phrase", &screen->Owner());
        // A marker that shows whether `SetStatus` wrote anything: the unknown status 7 has to
        // leave it as it is.
        phrase.GetComponent<engine::ui::Text>()->Content = "before";
        screen->SetStatus(GetParam().status, PlaceOf(GetParam().place));
        EXPECT_EQ(TextOf(phrase), GetParam().phrase) << screen->Owner().Name();
    }
}

INSTANTIATE_TEST_SUITE_P(RaceScreens, GameOverPhrase,
                         ::testing::Values(PhraseCase{GameOverStatus::Died, 0, "Broken!"},
                                           PhraseCase{GameOverStatus::TimeOut, 0, "Out of time!"},
                                           PhraseCase{GameOverStatus::Finished, 1, "First!"},
                                           PhraseCase{GameOverStatus::Finished, 3, "Third!"},
                                           PhraseCase{static_cast<GameOverStatus>(7), 1, "before"}),
                         [](const auto& info) { return NameOf(info.param); });

TEST_F(RaceScreensTest, APlaceWithoutAPhraseFailsWithAMissingKeyError) {
    Load();
    // Places 1 to 3 have phrases, so 4 and 5 are looked up in vain. The error has to surface
    // instead of leaving an empty or old phrase.
    EXPECT_THROW(Get<WinUI>().SetStatus(GameOverStatus::Finished, PlaceOf(4)), std::out_of_range);
    EXPECT_THROW(Get<LoseUI>().SetStatus(GameOverStatus::Finished, PlaceOf(5)), std::out_of_range);
}

TEST_F(RaceScreensTest, TheLoseScreenMovesThePhraseAndHidesTheNotFinishedElementsOnlyWhenThePlayerFinished) {
    Load();
    auto& lose = Get<LoseUI>();
    auto& phrase = *Find("Phrase", &lose.Owner()).GetComponent<engine::ui::RectTransform>();
    auto& anchor = *Find("FinishedPhrasePosition", &lose.Owner()).GetComponent<engine::ui::RectTransform>();
    engine::GameObject& notFinished = Find("NotFinished", &lose.Owner());
    // Taken before any status is set, as the reference for a phrase that has not moved.
    const engine::Vector2 laidOut = phrase.PivotPosition();
    // Without some distance between the two, the position checks below would pass even if the
    // phrase never moved.
    ASSERT_GT(glm::distance(laidOut, anchor.PivotPosition()), 1.0f) << "the layout puts the anchor elsewhere";

    // Place 0 has no phrase, which does no harm here because a timeout does not look the place up.
    // This case comes first, while the phrase is still where the layout put it.
    lose.SetStatus(GameOverStatus::TimeOut, PlaceOf(0));
    EXPECT_EQ(TextOf(phrase.Owner()), "Out of time!");
    EXPECT_TRUE(notFinished.ActiveSelf());
    EXPECT_NEAR(glm::distance(phrase.PivotPosition(), laidOut), 0.0f, 1e-3f);

    lose.SetStatus(GameOverStatus::Finished, PlaceOf(3));
    EXPECT_EQ(TextOf(phrase.Owner()), "Third!");
    EXPECT_FALSE(notFinished.ActiveSelf());
    // Compared by pivot on both sides, so the phrase and its anchor may differ in size.
    EXPECT_NEAR(glm::distance(phrase.PivotPosition(), anchor.PivotPosition()), 0.0f, 1e-3f);
}

// -- Destruction ------------------------------------------------------------------------------

TEST_F(RaceScreensTest, ScreensDestroyedWhileTheirAnimationsAndTheLevelTimeRunStopEverything) {
    Load();
    auto& gameplay = Get<GameplayUI>();
    auto& win = Get<WinUI>();
    gameplay.Show();
    gameplay.ActivateTimer();
    win.SetStatus(GameOverStatus::Finished, PlaceOf(1));
    win.Show();
    // The tweens and tokens are copied out now, because the screens they come from are gone after
    // `Destroy`.
    const engine::tween::Tween countdown = Get<CountdownTimer>().CurrentTween();
    const engine::tween::Tween pulse = win.CurrentTween();
    const std::vector<tasks::CancellationToken> tokens{gameplay.ShowToken(), Get<Timer>().ShowToken(),
                                                       Get<CountdownTimer>().ShowToken(), win.ShowToken()};
    RunSeconds(0.5);

    _engine.GetWorld().Destroy(*_screens);
    // Gives the world a frame to carry the destruction out before its effects are checked.
    _engine.RunFrame();
    for (const auto& token : tokens) EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_FALSE(countdown.IsActive());
    EXPECT_FALSE(pulse.IsActive());
    // What outlives the screens must not reach them: the scene token, the level time's delay.
    _tokens.SceneTokenCancel();
    // The default level time of 2 would end 3 s after its start. Running to about 3.5 s passes the
    // moment when a delay left behind would have called into the destroyed timer.
    RunSeconds(3.0);
    EXPECT_TRUE(_log.Of(engine::LogType::Error).empty());
}

}  // namespace
}  // namespace gameplay
