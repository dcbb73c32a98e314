// The shipped levels raced in the program itself, on the simulated clock: the scene's race logic
// creates the runners from their templates, the bots run the level's waypoints, and the race
// ends on its screens.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "app/Program.h"
#include "composition/Container.h"
#include "composition/DIService.h"
#include "config/LevelConfig.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "gameplay/BotMoveController.h"
#include "gameplay/BotStickmanController.h"
#include "gameplay/GameplayUI.h"
#include "gameplay/LoseUI.h"
#include "gameplay/PlayerStickmanController.h"
#include "gameplay/StickmanTag.h"
#include "gameplay/Timer.h"
#include "progression/LevelsModel.h"
#include "progression/PlayerModelService.h"
#include "progression/ScenesEnum.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace app {
namespace {

// Each pass builds a whole program on a temporary data folder, enters the race with a debug
// command and runs the simulated clock to just before and just after the level's end, looking at
// the screens both times. The inner block ends the program before the captured log is read, so
// errors logged while it shuts down fail the test too.
TEST(LevelRace, EachLevelRacesFourBotsAlongItsWaypointsUntilItsOwnTimeRunsOut) {
    for (const progression::ScenesEnum level :
         {progression::ScenesEnum::Level_one, progression::ScenesEnum::Level_two}) {
        const std::string levelName = progression::SceneName(level);
        SCOPED_TRACE(levelName);
        testsupport::TempFolder data("ovandrel-level-race");
        engine::ConsoleLog::SetEcho(false);
        testsupport::ConsoleCapture console;
        {
            Program program(ParseArguments({"--headless", "--data-dir", data.Path().string()}));
            program.LoadFirstScene();
            program.RunFrame();
            engine::Engine& engine = program.Engine();
            engine::World& world = engine.GetWorld();

            // The race reads its level from the player's progress, as the lobby's play button does.
            const auto models = world.FindObjectsOfType<progression::PlayerModelService>();
            ASSERT_EQ(models.size(), 1u);
            ASSERT_NE(models.front()->LevelsModel, nullptr);
            models.front()->LevelsModel->SetLevel(level);
            engine::DebugCommands::Shared().Execute("ChangeContext Game " + levelName);

            ASSERT_NE(program.RootService(), nullptr);
            const auto& configs = program.RootService()->RootContainer()->Locate<config::RemoteConfigsService>();
            // These pointers are dereferenced below without further checks, so the test has to
            // stop here when one of them is missing.
            ASSERT_TRUE(configs.LevelsCollectionConfig && configs.CommonCollectionConfig);
            const config::LevelConfig* record = configs.LevelsCollectionConfig->GetById(levelName);
            ASSERT_NE(record, nullptr);
            ASSERT_TRUE(record->Bots.has_value());
            ASSERT_TRUE(configs.CommonCollectionConfig->CountdownTimerConfig &&
                        configs.CommonCollectionConfig->UIConfig);
            const double countdown = configs.CommonCollectionConfig->CountdownTimerConfig->CountdownSeconds;
            const double delayToShow = configs.CommonCollectionConfig->UIConfig->DelayToShowUI;

            const auto players = world.FindObjectsOfType<gameplay::PlayerStickmanController>();
            const auto bots = world.FindObjectsOfType<gameplay::BotStickmanController>();
            ASSERT_EQ(players.size(), 1u);
            ASSERT_EQ(bots.size(), 4u);
            std::set<std::string> tags;
            // Config ids go into a multiset so that an id the level lists twice has to appear on
            // two bots. The names go into a plain set for the opposite reason: two bots sharing
            // one would leave three entries instead of four.
            std::multiset<std::string> botIds;
            for (const auto* bot : bots) {
                tags.insert(bot->StickmanTag()->Tag());
                const auto* move = bot->Owner().GetComponent<gameplay::BotMoveController>();
                ASSERT_NE(move, nullptr);
                botIds.insert(move->ConfigId().value_or(""));
            }
            EXPECT_EQ(tags.size(), 4u) << "every bot has a name of its own";
            EXPECT_EQ(tags.count(""), 0u);
            EXPECT_EQ(botIds, std::multiset<std::string>(record->Bots->begin(), record->Bots->end()))
                << "the bots are the level's own";
            const auto screens = world.FindObjectsOfType<gameplay::GameplayUI>();
            ASSERT_EQ(screens.size(), 1u);
            EXPECT_TRUE(screens.front()->Owner().ActiveInHierarchy()) << "the in-race screen shows the countdown";
            const auto timers = world.FindObjectsOfType<gameplay::Timer>();
            ASSERT_EQ(timers.size(), 1u);
            const auto* timerText = timers.front()->Owner().GetComponentInChildren<engine::ui::Text>();
            ASSERT_NE(timerText, nullptr);
            // The test runs no frame between the command and this check, so the text has to show
            // the full limit from the start, before any of it is counted down.
            EXPECT_EQ(timerText->Content, std::to_string(record->LevelTime)) << "the level's own time limit";

            // The player is never steered: the bots race on until the level's time runs out, not before.
            const double start = engine.TimeSinceStart();
            // Time is counted from the start value and not from the call, so successive calls name
            // points on one time line. With a countdown of 3 and a limit of 60, the first call
            // below stops just after 61 and the second carries on to 64 plus the screen delay.
            const auto runFor = [&](double seconds) {
                engine.RunUntil([&] { return engine.TimeSinceStart() - start > seconds; }, 1'000'000);
            };
            runFor(countdown + record->LevelTime - 2.0);
            EXPECT_TRUE(screens.front()->Owner().ActiveInHierarchy()) << "the race still runs";
            // The lose screen is expected only after its configured delay, and the extra second
            // keeps the check clear of the exact moment it appears.
            runFor(countdown + record->LevelTime + delayToShow + 1.0);
            int finished = 0;
            // Any place other than NotFinished counts as finished. Three of the four bots are
            // enough, so one that is held up on the track does not fail the test.
            for (const auto* bot : bots) finished += bot->Place() != gameplay::Place::NotFinished ? 1 : 0;
            EXPECT_GE(finished, 3) << "bots finish well inside the time limit";
            EXPECT_EQ(players.front()->Place(), gameplay::Place::NotFinished);
            const auto lose = world.FindObjectsOfType<gameplay::LoseUI>();
            ASSERT_EQ(lose.size(), 1u);
            EXPECT_TRUE(lose.front()->Owner().ActiveInHierarchy()) << "the time-out shows the lose screen";
            EXPECT_FALSE(screens.front()->Owner().ActiveInHierarchy());
        }
        // The data folder and the echo switch are static settings that outlive the program, so
        // they are put back before the next pass or test.
        engine::ApplicationInfo::SetDataFolder({});
        engine::ConsoleLog::SetEcho(true);
        // Comparing with an empty list, instead of asking whether the list is empty, makes a
        // failure print the logged messages themselves.
        EXPECT_EQ(console.Of(engine::LogType::Error), std::vector<std::string>{});
        EXPECT_EQ(console.Of(engine::LogType::Exception), std::vector<std::string>{});
    }
}

TEST(LevelRace, TheInRaceButtonsChangeTheSceneWhenPressedOutsideAFrame) {
    // A click delivered outside a frame changes the scene from inside the screen's own handler.
    for (const std::string button : {"BackButton", "ReplayButton"}) {
        SCOPED_TRACE(button);
        testsupport::TempFolder data("ovandrel-level-race");
        engine::ConsoleLog::SetEcho(false);
        testsupport::ConsoleCapture console;
        {
            Program program(ParseArguments({"--headless", "--data-dir", data.Path().string()}));
            program.LoadFirstScene();
            program.RunFrame();
            const auto models = program.Engine().GetWorld().FindObjectsOfType<progression::PlayerModelService>();
            ASSERT_EQ(models.size(), 1u);
            models.front()->LevelsModel->SetLevel(progression::ScenesEnum::Level_one);
            engine::DebugCommands::Shared().Execute("ChangeContext Game Level_one");
            // The race gets some frames to get under way, and the press then falls between two
            // frames.
            program.Engine().RunFrames(30);

            engine::World& world = program.Engine().GetWorld();
            const auto screens = world.FindObjectsOfType<gameplay::GameplayUI>();
            ASSERT_EQ(screens.size(), 1u);
            engine::ui::Button* pressed = nullptr;
            // Buttons are told apart by the name of their object. If none matches, the pointer
            // stays null and the test stops before the press.
            for (auto* candidate : screens.front()->Owner().GetComponentsInChildren<engine::ui::Button>()) {
                if (candidate->Owner().Name() == button) pressed = candidate;
            }
            ASSERT_NE(pressed, nullptr);
            // The handler may remove the very screen that owns this button, so the pointers found
            // before the press are not used after it; the screens are looked up again.
            pressed->Press();

            const std::string scene = button == "BackButton" ? "LobbyScene" : "Level_one";
            EXPECT_EQ(program.Engine().Scenes().ActiveSceneName(), scene);
            const auto fresh = world.FindObjectsOfType<gameplay::GameplayUI>();
            // Replay enters the scene it was already in, so the scene name alone proves little.
            // The count adds to it: one in-race screen means the old one is gone and a new one is
            // there, while two would mean the old one had survived.
            EXPECT_EQ(fresh.size(), button == "BackButton" ? 0u : 1u);
            // A few more frames give work left over from the abandoned scene the chance to log an
            // error, which the checks below would then find.
            program.Engine().RunFrames(5);
        }
        engine::ApplicationInfo::SetDataFolder({});
        engine::ConsoleLog::SetEcho(true);
        EXPECT_EQ(console.Of(engine::LogType::Error), std::vector<std::string>{});
        EXPECT_EQ(console.Of(engine::LogType::Exception), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace app
