/*
 * Checks how lists of command-line options become an Arguments value, and what a run without a
 * window prints and stores when started from one. The parser tests pass literal lists and compare
 * fields, defaults and exact refusal messages. The run tests go through a fixture that adds the
 * demo option and a temporary data folder to each list, parses it and returns the printed text.
 * Runs within one test share that folder, so a later run finds what an earlier one stored.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/Arguments.h"
#include "app/HeadlessApp.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/storage/PreferenceStore.h"
#include "support/TempFolder.h"

namespace app {
namespace {

TEST(Arguments, ReadsEveryOption) {
    const Arguments parsed = ParseArguments({"--headless", "--demo", "--frames", "30", "--seed", "42", "--dev", "--data-dir",
                                             "/tmp/x", "--prefs", "/tmp/y/p.db", "--command", "runners 3", "--command",
                                             "help", "--runners", "2", "--time-limit", "7.5"});
    EXPECT_TRUE(parsed.Headless);
    EXPECT_TRUE(parsed.Demo);
    EXPECT_EQ(parsed.Frames, 30);
    EXPECT_EQ(parsed.PreferencesFile, std::filesystem::path("/tmp/y/p.db"));
    EXPECT_EQ(parsed.Seed, 42u);
    EXPECT_TRUE(parsed.Development);
    EXPECT_EQ(parsed.DataFolder, std::filesystem::path("/tmp/x"));
    // Repeated '--command' options add up in the order given, and a value with a space stays one
    // command: the result is "runners 3" then "help", two entries.
    EXPECT_EQ(parsed.Commands, (std::vector<std::string>{"runners 3", "help"}));
    EXPECT_EQ(parsed.Runners, 2);
    EXPECT_DOUBLE_EQ(parsed.TimeLimitSeconds, 7.5);
    EXPECT_TRUE(ParseArguments({"--help"}).Help);

    const Arguments defaults = ParseArguments({});
    EXPECT_FALSE(defaults.Headless);
    EXPECT_FALSE(defaults.Demo);
    // Frames holds a usable number even when the option is absent, so FramesGiven is what tells a
    // typed count from the default.
    EXPECT_EQ(defaults.Frames, Arguments::DefaultFrames);
    EXPECT_FALSE(defaults.FramesGiven) << "a window stays until it is closed";
    // A path has no conversion to bool, so this checks that the field holds no path at all, which
    // differs from holding an empty one.
    EXPECT_FALSE(defaults.PreferencesFile);
    EXPECT_EQ(defaults.WindowWidth, 540);
    EXPECT_EQ(defaults.WindowHeight, 960);
    EXPECT_FALSE(defaults.Screenshot);
    EXPECT_FALSE(defaults.Scene);
    EXPECT_EQ(defaults.BenchFrames, 0);
}

TEST(Arguments, ReadsTheWindowsOptions) {
    // Five frames are enough here: commands run from frame 2, one a frame, so a single command
    // needs at least two.
    const Arguments shot = ParseArguments({"--window", "720x1280", "--screenshot", "out/shot.png", "--frames", "5",
                                           "--scene", "Level_two", "--command", "help"});
    EXPECT_EQ(shot.WindowWidth, 720);
    EXPECT_EQ(shot.WindowHeight, 1280);
    EXPECT_EQ(shot.Screenshot, std::filesystem::path("out/shot.png"));
    EXPECT_EQ(shot.Frames, 5);
    EXPECT_TRUE(shot.FramesGiven);
    EXPECT_EQ(shot.Scene, "Level_two");

    // The window sides are the two ends of the accepted range, 1 and 16384; the refusals below use
    // 0 and 16385, one step outside.
    const Arguments bench = ParseArguments({"--bench-frames", "300", "--window", "1x16384"});
    EXPECT_EQ(bench.BenchFrames, 300);
    EXPECT_EQ(bench.WindowWidth, 1);
    EXPECT_EQ(bench.WindowHeight, 16384);

    // A window without a frame count has room for any number of commands.
    EXPECT_EQ(ParseArguments({"--command", "help", "--command", "help"}).Commands.size(), 2u);
    // A scene may be combined with '--headless', unlike '--screenshot', which is refused because
    // it needs a window.
    EXPECT_EQ(ParseArguments({"--headless", "--scene", "LobbyScene"}).Scene, "LobbyScene");
}

TEST(Arguments, RefusesWhatItCannotRunWith) {
    // Each row pairs a list with the whole message it must raise, so rewording a message means
    // changing its row. Form and range are separate refusals: "-540x960" reads as two numbers and
    // fails the range, while "540X960" fails the form because of its capital X. With commands
    // starting at frame 2, N commands need N + 1 frames, so two commands with 2 bench frames are
    // refused and 3 would be the least.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--seed"}, "'--seed' needs a value"},
        {{"--seed", "x1"}, "'--seed' expects a number, not 'x1'"},
        {{"--runners", "3.5"}, "'--runners' expects a number, not '3.5'"},
        {{"--data-dir", ""}, "'--data-dir' needs a folder"},
        {{"--fast"}, "unknown option '--fast'"},
        {{"--frames", "0"}, "'--frames' must be more than 0, not 0"},
        {{"--frames", "1", "--command", "help"}, "'--frames' 1 is too few for 1 '--command' (they run from frame 2, one a frame)"},
        {{"--window", "0x5"}, "'--window' needs sides from 1 to 16384, not 0x5"},
        {{"--window", "540x16385"}, "'--window' needs sides from 1 to 16384, not 540x16385"},
        {{"--window", "-540x960"}, "'--window' needs sides from 1 to 16384, not -540x960"},
        {{"--window", "abc"}, "'--window' expects WIDTHxHEIGHT, such as 540x960, not 'abc'"},
        {{"--window", "540x"}, "'--window' expects WIDTHxHEIGHT, such as 540x960, not '540x'"},
        {{"--window", "540X960"}, "'--window' expects WIDTHxHEIGHT, such as 540x960, not '540X960'"},
        {{"--window", "540x960x2"}, "'--window' expects WIDTHxHEIGHT, such as 540x960, not '540x960x2'"},
        {{"--window"}, "'--window' needs a value"},
        {{"--screenshot", ""}, "'--screenshot' needs a file"},
        {{"--screenshot", "a.png", "--headless"}, "'--screenshot' needs a window, not '--headless'"},
        {{"--bench-frames", "10", "--demo"}, "'--bench-frames' needs a window, not '--demo'"},
        {{"--bench-frames", "0"}, "'--bench-frames' must be more than 0, not 0"},
        {{"--bench-frames", "ten"}, "'--bench-frames' expects a number, not 'ten'"},
        {{"--bench-frames", "10", "--screenshot", "a.png"}, "'--screenshot' and '--bench-frames' cannot run together"},
        {{"--bench-frames", "2", "--command", "help", "--command", "help"},
         "'--bench-frames' 2 is too few for 2 '--command' (they run from frame 2, one a frame)"},
        {{"--screenshot", "a.png", "--frames", "1", "--command", "help"},
         "'--frames' 1 is too few for 1 '--command' (they run from frame 2, one a frame)"},
        {{"--scene", ""}, "'--scene' needs a scene name"},
    };
    for (const auto& [arguments, message] : cases) {
        // An exception of another type is not caught here; it ends the test as a failure and the
        // remaining rows are not tried.
        try {
            ParseArguments(arguments);
            // Reached when nothing was thrown; without it an accepted list would pass unnoticed.
            // front() needs a list that is not empty, so a row must name at least one option.
            ADD_FAILURE() << "accepted " << arguments.front();
        } catch (const ArgumentError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

// Runs share static engine settings, so the fixture changes them for one test and puts them back
// afterwards.
class HeadlessRun : public ::testing::Test {
protected:
    HeadlessRun() { engine::ConsoleLog::SetEcho(false); }
    ~HeadlessRun() override {
        // The destructor body runs before the members are destroyed, so the data folder setting is
        // cleared while the temporary folder still exists.
        engine::ApplicationInfo::SetDataFolder({});
        engine::ApplicationInfo::SetDevelopmentBuild(false);
        engine::ConsoleLog::SetEcho(true);
    }

    // Takes the list by value so that it can append to its own copy. A non-zero result is recorded
    // as a failure but the text is still returned, and an exception from parsing or running passes
    // to the caller, which the last check of the test below relies on.
    std::string Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--demo", "--data-dir", data.Path().string()});
        std::ostringstream out;
        EXPECT_EQ(RunHeadless(ParseArguments(arguments), out), 0);
        return out.str();
    }

    testsupport::TempFolder data{"ovandrel-app"};
};

TEST_F(HeadlessRun, KeepsItsCountAndDeviceAcrossRunsAndAppliesCommands) {
    const std::string first = Run({"--seed", "5", "--command", "runners 2"});
    // The command of the first run is not repeated here; what carries over is the race count and
    // the device identifier in the shared folder.
    const std::string second = Run({"--seed", "5", "--dev"});
    EXPECT_NE(first.find("Race number 1 on this device"), std::string::npos);
    EXPECT_NE(second.find("Race number 2 on this device"), std::string::npos);
    EXPECT_NE(first.find("Race of 2 runners"), std::string::npos) << "the debug command set the runners";
    EXPECT_NE(second.find("(development build)"), std::string::npos);
    // Read while the data folder of the runs is still set, since the destructor clears that
    // setting.
    const std::string id = engine::ApplicationInfo::DeviceUniqueIdentifier();
    EXPECT_NE(first.find(id), std::string::npos);
    EXPECT_NE(second.find(id), std::string::npos);

    // Opens the file itself after both runs have returned, so the count is checked as stored and
    // not just as printed.
    engine::PreferenceStore store(engine::PreferenceStore::FileIn(data.Path()));
    EXPECT_EQ(store.GetInt("DemoRacesRun"), 2);
    // A command that cannot be applied leaves RunHeadless as an exception, not as a non-zero
    // result.
    EXPECT_THROW(Run({"--command", "runners many"}), engine::DebugCommandException);
}

}  // namespace
}  // namespace app
