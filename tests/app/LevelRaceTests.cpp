// The shipped levels raced in the program itself, on the simulated clock: the scene's race logic
// creates the runners from their templates, the bots run the level's waypoints, and the race
// ends on its screens.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "app/Program.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "gameplay/BotStickmanController.h"
#include "gameplay/GameplayUI.h"
#include "gameplay/LoseUI.h"
#include "gameplay/PlayerStickmanController.h"
#include "gameplay/StickmanTag.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace app {
namespace {

TEST(LevelRace, EachLevelRacesFourBotsAlongItsWaypointsUntilTheTimeRunsOut) {
    struct Case {
        const char* level;
        double levelTime;  ///< seconds, from the built-in configuration
    };
    for (const Case& c : {Case{"Level_one", 60.0}, Case{"Level_two", 75.0}}) {
        SCOPED_TRACE(c.level);
        testsupport::TempFolder data("ovandrel-level-race");
        engine::ConsoleLog::SetEcho(false);
        testsupport::ConsoleCapture console;
        {
            Program program(ParseArguments({"--headless", "--data-dir", data.Path().string()}));
            program.LoadFirstScene();
            program.RunFrame();
            engine::DebugCommands::Shared().Execute(std::string("ChangeContext Game ") + c.level);
            engine::Engine& engine = program.Engine();
            engine::World& world = engine.GetWorld();

            const auto players = world.FindObjectsOfType<gameplay::PlayerStickmanController>();
            const auto bots = world.FindObjectsOfType<gameplay::BotStickmanController>();
            ASSERT_EQ(players.size(), 1u);
            ASSERT_EQ(bots.size(), 4u);
            std::set<std::string> tags;
            for (const auto* bot : bots) tags.insert(bot->StickmanTag()->Tag());
            EXPECT_EQ(tags.size(), 4u) << "every bot has a name of its own";
            EXPECT_EQ(tags.count(""), 0u);
            const auto screens = world.FindObjectsOfType<gameplay::GameplayUI>();
            ASSERT_EQ(screens.size(), 1u);
            EXPECT_TRUE(screens.front()->Owner().ActiveInHierarchy()) << "the in-race screen shows the countdown";

            // The player is never steered: the bots race on until the level time runs out.
            const double start = engine.TimeSinceStart();
            engine.RunUntil([&] { return engine.TimeSinceStart() - start > c.levelTime + 5.0; }, 1'000'000);
            int finished = 0;
            for (const auto* bot : bots) finished += bot->Place() != gameplay::Place::NotFinished ? 1 : 0;
            EXPECT_GE(finished, 3) << "bots finish well inside the time limit";
            EXPECT_EQ(players.front()->Place(), gameplay::Place::NotFinished);
            const auto lose = world.FindObjectsOfType<gameplay::LoseUI>();
            ASSERT_EQ(lose.size(), 1u);
            EXPECT_TRUE(lose.front()->Owner().ActiveInHierarchy()) << "the time-out shows the lose screen";
            EXPECT_FALSE(screens.front()->Owner().ActiveInHierarchy());
        }
        engine::ApplicationInfo::SetDataFolder({});
        engine::ConsoleLog::SetEcho(true);
        EXPECT_EQ(console.Of(engine::LogType::Error), std::vector<std::string>{});
        EXPECT_EQ(console.Of(engine::LogType::Exception), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace app
