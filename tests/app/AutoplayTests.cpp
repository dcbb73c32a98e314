// The autopilot race: its flags, its output and a race run in the program itself.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "app/Autoplay.h"
#include "engine/core/ConsoleLog.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace app {
namespace {

using ::testing::HasSubstr;

// Covers three kinds of refusal: a value that cannot be used, a race flag without --autoplay, and
// a flag that conflicts with it. Races stays 0 when --races is absent, which cannot be mistaken
// for a request, because --races 0 is refused.
TEST(AutoplayArguments, ReadTheRaceFlagsAndRejectWhatCannotRun) {
    const Arguments one = ParseArguments({"--headless", "--autoplay", "--seed", "7", "--level", "Level_two"});
    EXPECT_TRUE(one.Autoplay);
    EXPECT_TRUE(one.Headless);
    EXPECT_EQ(one.Seed, 7u);
    EXPECT_EQ(one.Level, "Level_two");
    EXPECT_EQ(one.Races, 0);

    const Arguments many = ParseArguments({"--autoplay", "--races", "12"});
    EXPECT_TRUE(many.Headless) << "the autopilot race always runs headless";
    EXPECT_EQ(many.Level, "Level_one");
    EXPECT_EQ(many.Races, 12);

    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"--autoplay", "--races", "0"}, "'--races' must be more than 0, not 0"},
        {{"--autoplay", "--races", "-3"}, "'--races' must be more than 0, not -3"},
        {{"--autoplay", "--races", "many"}, "'--races' expects a number, not 'many'"},
        {{"--autoplay", "--races"}, "'--races' needs a value"},
        {{"--autoplay", "--level", "LobbyScene"}, "'--level' expects Level_one or Level_two, not 'LobbyScene'"},
        {{"--autoplay", "--level", "Level_three"}, "'--level' expects Level_one or Level_two, not 'Level_three'"},
        {{"--headless", "--races", "3"}, "'--races' needs '--autoplay'"},
        {{"--headless", "--level", "Level_one"}, "'--level' needs '--autoplay'"},
        {{"--autoplay", "--demo"}, "'--autoplay' cannot run with '--demo'"},
        {{"--autoplay", "--scene", "Level_one"}, "'--autoplay' cannot run with '--scene'"},
        {{"--autoplay", "--frames", "10"}, "'--autoplay' cannot run with '--frames'"},
        {{"--autoplay", "--screenshot", "a.png"}, "'--autoplay' cannot run with '--screenshot'"},
        {{"--autoplay", "--command", "help"}, "'--autoplay' cannot run with '--command'"},
    };
    // ADD_FAILURE records the failure and lets the loop go on, so one accepted list does not hide
    // the rest. Only ArgumentError is caught; another exception type would leave the test body and
    // be reported by gtest as a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        try {
            ParseArguments(c.arguments);
            ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    EXPECT_THAT(Usage(), HasSubstr("--autoplay"));
    EXPECT_THAT(Usage(), HasSubstr("--races N"));
}

// Callers describe a runner that did not finish with place 0 and no finishing time, and have to
// set the two together.
AutoplayRunner Runner(const char* name, bool player, int place, std::optional<double> seconds) {
    return {.Name = name, .IsPlayer = player, .Place = place, .FinishSeconds = seconds};
}

// The races are written by hand so that each figure can be recomputed. Three of four bot runs
// finished, in places 2, 1 and 2, so the mean place is 5 / 3 = 1.67 and the mean time (22.5 + 30 +
// 61.5) / 3 = 38 s. Zed's 61.5 s against a limit of 60 s is the one late finish. An unfinished run
// counts in the total but in neither mean.
TEST(AutoplaySummary, DescribesARaceAndAveragesOnlyTheRunnersThatFinished) {
    AutoplayRace won{.Level = "Level_one",
                     .Seed = 4,
                     .Runners = {Runner("Player", true, 1, 20.0), Runner("Bolt", false, 2, 22.5),
                                 Runner("Zed", false, 0, std::nullopt)},
                     .TimeOut = false,
                     .RaceSeconds = 20.0,
                     .LevelSeconds = 60.0,
                     .LongestBotStallSeconds = 0.0};
    AutoplayRace late{.Level = "Level_one",
                      .Seed = 5,
                      .Runners = {Runner("Player", true, 0, std::nullopt), Runner("Bolt", false, 1, 30.0),
                                  Runner("Zed", false, 2, 61.5)},
                      .TimeOut = true,
                      .RaceSeconds = 59.0,
                      .LevelSeconds = 60.0,
                      .LongestBotStallSeconds = 0.0};
    EXPECT_EQ(DescribeRace(won),
              "Race on Level_one, seed 4, time limit 60 s\n"
              "  1. Player (autopilot): 20.00 s\n"
              "  2. Bot Bolt: 22.50 s\n"
              "  -  Bot Zed: did not finish\n"
              "Outcome: win\n"
              "Race time: 20.00 s\n");
    EXPECT_STREQ(late.Outcome(), "time-out");
    // Outcome is worked out from the current fields: place 3 without a time-out is a loss. Both
    // fields are set back afterwards because the summary below needs the race as first written.
    late.TimeOut = false;
    late.Runners[0].Place = 3;
    EXPECT_STREQ(late.Outcome(), "lose");
    late.TimeOut = true;
    late.Runners[0].Place = 0;

    EXPECT_EQ(SummariseRaces({won, late}),
              "2 races on Level_one, seeds 4 to 5\n"
              "Player win rate: 50.0% (1 of 2)\n"
              "Player: 1 of 2 finished (0 after the time limit), mean place 1.00, mean finishing time 20.00 s\n"
              "Bots: 3 of 4 finished (1 after the time limit), mean place 1.67, mean finishing time 38.00 s\n"
              "Races in which every bot finished inside the time limit: 0 of 2\n");
    // Both bots of the second race are now within the limit; the first race still does not count,
    // as its Zed has no finish.
    late.Runners[2].FinishSeconds = 60.0;
    EXPECT_THAT(SummariseRaces({won, late}), HasSubstr("every bot finished inside the time limit: 1 of 2\n"))
        << "a finish on the limit itself is inside it";
}

// Either ending of the race is accepted, but its fields must agree: a time-out leaves the player
// with place 0, and otherwise the race time is the player's own finishing time. Each level gets
// its own data folder and console capture, so leftovers or errors are tied to the level that
// caused them.
TEST(AutoplayRace, TheAutopilotFinishesEachLevelWithoutAnErrorOnTheConsole) {
    for (const char* level : {"Level_one", "Level_two"}) {
        SCOPED_TRACE(level);
        testsupport::TempFolder data("ovandrel-autoplay");
        testsupport::ConsoleCapture console;
        const AutoplayRace race = RunAutoplayRace(level, 3, data.Path());
        ASSERT_EQ(race.Runners.size(), 5u);
        EXPECT_TRUE(race.Player().IsPlayer);
        EXPECT_EQ(race.Player().Name, "Player");
        // Steered only through the joystick, the player gets round the track: a place, or a time-out.
        if (race.TimeOut) {
            EXPECT_EQ(race.Player().Place, 0);
            EXPECT_GE(race.RaceSeconds, race.LevelSeconds - 1.0);
        } else {
            EXPECT_GE(race.Player().Place, 1);
            EXPECT_LE(race.Player().Place, 5);
            EXPECT_DOUBLE_EQ(race.RaceSeconds, *race.Player().FinishSeconds);
            EXPECT_LT(race.RaceSeconds, race.LevelSeconds);
        }
        // Runners without a place are left out. The sorted rest must be exactly 1, 2, 3 and so on,
        // so a shared or skipped place fails however many runners finished.
        std::vector<int> places;
        for (const AutoplayRunner& runner : race.Runners) {
            if (runner.Place != 0) places.push_back(runner.Place);
        }
        std::sort(places.begin(), places.end());
        for (std::size_t i = 0; i < places.size(); ++i) EXPECT_EQ(places[i], static_cast<int>(i) + 1) << "places are 1, 2, ...";
        EXPECT_EQ(console.Of(engine::LogType::Error), std::vector<std::string>{});
        EXPECT_EQ(console.Of(engine::LogType::Exception), std::vector<std::string>{});
        EXPECT_TRUE(std::filesystem::is_empty(data.Path())) << "the race's preferences are removed";
    }
}

/// The standard output and exit status of the program run with `arguments`.
std::pair<std::string, int> RunProgramOutput(const std::string& arguments) {
    // The shell splits the arguments at spaces, and standard error is dropped so that diagnostics
    // stay out of the compared text.
    const std::string command = std::string(OVANDREL_PROGRAM) + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("popen failed for " + command);
    std::string out;
    std::array<char, 4096> buffer{};
    // Reads up to 4096 bytes at a time and appends just the bytes received, until fread returns 0
    // at the end of the output. Only then does pclose wait for the program and collect its status.
    for (std::size_t read; (read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), read);
    const int status = ::pclose(pipe);
    // A program ended by a signal has no exit status and gives -1, which cannot be confused with a
    // normal exit, as those lie between 0 and 255.
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Both runs with seed 11 share one data folder, so anything the first leaves behind that changes
// the second race breaks the equality.
TEST(AutoplayProcess, OneSeedPrintsTheSameBytesAndOtherSeedsMayDiffer) {
    testsupport::TempFolder data("ovandrel-autoplay-process");
    const std::string common = "--headless --autoplay --level Level_one --data-dir " + data.Path().string();
    const auto [first, firstStatus] = RunProgramOutput(common + " --seed 11");
    const auto [second, secondStatus] = RunProgramOutput(common + " --seed 11");
    EXPECT_EQ(firstStatus, 0);
    EXPECT_EQ(secondStatus, 0);
    EXPECT_THAT(first, HasSubstr("Race on Level_one, seed 11"));
    EXPECT_THAT(first, HasSubstr("Outcome: "));
    EXPECT_THAT(first, HasSubstr("Race time: "));
    EXPECT_EQ(first, second);

    // Past the first line (which names the seed), some other seed orders the runners differently.
    const auto body = [](const std::string& text) { return text.substr(text.find('\n')); };
    // Seeds 12 to 17 are tried until one differs. A single seed may happen to give the same race,
    // so the test fails only if all six match.
    bool differs = false;
    for (int seed = 12; seed < 18 && !differs; ++seed) {
        differs = body(RunProgramOutput(common + " --seed " + std::to_string(seed)).first) != body(first);
    }
    EXPECT_TRUE(differs);

    // Refused arguments end the program with status 2 and leave standard output empty, so a reader
    // of that output does not take an error text for race results.
    const auto [bad, badStatus] = RunProgramOutput("--autoplay --races 0");
    EXPECT_EQ(badStatus, 2);
    EXPECT_EQ(bad, "");
}

}  // namespace
}  // namespace app
