/*
 * Tests the game from outside and from inside. The process tests start the built program with a
 * temporary data folder, wait for it, and judge its exit code, its two output files and the
 * preferences it stored. The fixture tests build a `Program` in this process, where
 * `LoadFirstScene` comes before `RunFrame` and the first frame hands over to the lobby or to the
 * scene asked for. There the checks read scenes, scopes and debug commands directly. Commands and
 * the data folder are shared by the whole process, so each program ends before the next one
 * starts.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "app/Program.h"
#include "composition/DIService.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "support/TempFolder.h"
#include "util/Errors.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace app {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

/// What a finished run of the program left behind.
struct Finished {
    // No finished run gives -1: an exit code is 0 to 255, and a signal counts as 128 plus its
    // number.
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

// Also used while the program is still writing, when it returns what has reached the file so far.
// A file that is missing or empty gives an empty string.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Starts the built program with `arguments` and its data folder in `data`, without the environment
/// variables `unset`; its output goes to stdout.txt and stderr.txt in `data`.
pid_t StartProgramProcess(const testsupport::TempFolder& data, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& unset = {}) {
    const std::string program = OVANDREL_PROGRAM;
    if (!std::filesystem::exists(program)) throw std::runtime_error(program + " is not built");
    const std::filesystem::path outFile = data.Path() / "stdout.txt";
    const std::filesystem::path errFile = data.Path() / "stderr.txt";

    // The pointers borrow the text of `program` and `arguments`, which both outlive the spawn. The
    // cast is there because posix_spawn takes pointers to non-const char; the list starts with the
    // program's own path and has to end with a null.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The test's own folder goes in first and the inherited setting is dropped in the loop, so the
    // child sees one value for it.
    std::vector<std::string> environment{"OVANDREL_DATA_DIR=" + data.Path().string()};
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view text(*variable);
        // Matches the whole name from the start of the entry: DISPLAY drops "DISPLAY=:0" but keeps
        // "WAYLAND_DISPLAY=wayland-0".
        const auto named = [&](std::string_view name) { return text.rfind(std::string(name) + "=", 0) == 0; };
        if (named("OVANDREL_DATA_DIR") || std::any_of(unset.begin(), unset.end(), named)) continue;
        environment.emplace_back(*variable);
    }
    // The pointers are taken only once `environment` is complete, since a growing vector moves its
    // strings and would leave earlier pointers dangling.
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens both files itself, in place of its standard streams. O_TRUNC empties them,
    // so a second run in the same folder does not show the output of the first.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so anything but 0 is a failure and `pid` is not
    // to be used.
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("posix_spawn failed for " + program);
    return pid;
}

/// Waits for the program started in `data` to end.
Finished WaitForProgramProcess(const testsupport::TempFolder& data, pid_t pid) {
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
    // A run ended by a signal is reported as a shell would: SIGKILL (9) gives 137 and SIGTERM (15)
    // gives 143, so neither passes for a clean exit. The files are read only after the wait, when
    // the program has finished writing.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadFile(data.Path() / "stdout.txt"),
            ReadFile(data.Path() / "stderr.txt")};
}

/// Runs the built program (see `StartProgramProcess`) and waits for it.
Finished RunProgramProcess(const testsupport::TempFolder& data, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& unset = {}) {
    return WaitForProgramProcess(data, StartProgramProcess(data, arguments, unset));
}

/// Where each of `lines` first appears in `text` after the previous one; fails for a missing one.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines) {
    std::size_t from = 0;
    for (const std::string& line : lines) {
        const std::size_t at = text.find(line, from);
        ASSERT_NE(at, std::string::npos) << "missing after offset " << from << ": " << line << "\nin:\n" << text;
        // The search goes on behind the match, so a line listed twice has to appear twice. A
        // failed assertion leaves only this function; the calling test carries on.
        from = at + line.size();
    }
}

TEST(ProgramProcess, ChangesContextTwiceFromTheCommandLineAndKeepsTheProgress) {
    testsupport::TempFolder data("ovandrel-program");
    const std::filesystem::path preferences = data.Path() / "preferences.db";
    const Finished run =
        RunProgramProcess(data, {"--headless", "--frames", "120", "--prefs", preferences.string(), "--command",
                                 "ChangeContext Game Level_one", "--command", "ChangeContext Lobby LobbyScene"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;

    // Expected four times for two commands: the first scene and the lobby it hands over to each
    // have a context before the commands add theirs.
    const std::string newContext = "[info] DIService: a new context is created; injecting the scene components";
    ExpectInOrder(run.Err,
                  {newContext, "[info] DIService name: DIService.ChangeContext(Lobby, module, LobbyScene)", newContext,
                   "[info] DIService name: DIService.ChangeContext(Game, module, Level_one)", newContext,
                   "[info] DIService name: DIService.ChangeContext(Lobby, module, LobbyScene)", newContext});
    EXPECT_THAT(run.Err, Not(HasSubstr("[error]")));
    EXPECT_THAT(run.Err, Not(HasSubstr("[exception]")));
    EXPECT_THAT(run.Out, HasSubstr("Ran 120 frames; the scene is LobbyScene"));
    EXPECT_THAT(run.Out, Not(HasSubstr("windowed")));

    engine::PreferenceStore store(preferences);
    // The last command went back to the lobby, and the level reached before it is still the
    // current one.
    EXPECT_EQ(store.GetString("LevelsModel"), R"({"CurrentLevel":"Level_one"})");
}

TEST(ProgramProcess, WithoutADisplaySaysSoInOneLineAndRunsHeadless) {
    testsupport::TempFolder data("ovandrel-program");
    const Finished run = RunProgramProcess(data, {"--frames", "1"}, {"DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_THAT(run.Out, ::testing::StartsWith("Ovandrel: no display: "));
    // Cuts the output at the first newline, so the reason and the fallback have to share one line.
    EXPECT_THAT(run.Out.substr(0, run.Out.find('\n')), HasSubstr("running headless instead"));
    EXPECT_THAT(run.Out, HasSubstr("Ran 1 frames; the scene is LobbyScene"));
    EXPECT_TRUE(std::filesystem::exists(engine::PreferenceStore::FileIn(data.Path())))
        << "the data folder's store by default";

    // What needs the window fails instead.
    const Finished shot = RunProgramProcess(
        data, {"--screenshot", (data.Path() / "shot.png").string(), "--frames", "1"}, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(shot.ExitCode, 1);
    EXPECT_THAT(shot.Err, HasSubstr("ovandrel: no display: "));
    EXPECT_THAT(shot.Err, HasSubstr("('--screenshot' needs a window)"));
    EXPECT_FALSE(std::filesystem::exists(data.Path() / "shot.png"));
}

TEST(ProgramProcess, WritesAScreenshotOfTheWindowAfterItsFrames) {
    testsupport::TempFolder data("ovandrel-program");
    // The test does not create the `shots` folder, so the file can only appear if the program
    // does.
    const std::filesystem::path file = data.Path() / "shots" / "lobby.png";
    const Finished run =
        RunProgramProcess(data, {"--screenshot", file.string(), "--frames", "3", "--window", "270x480"});
    // Only the missing display skips the test; any other failure with exit code 1 falls through to
    // the assertion below.
    if (run.ExitCode == 1 && run.Err.find("no display: ") != std::string::npos) {
        GTEST_SKIP() << "no display: " << run.Err;
    }
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_THAT(run.Out, HasSubstr("Ran 3 frames; the scene is LobbyScene"));
    EXPECT_THAT(run.Out, HasSubstr("Screenshot of the last frame written to " + file.string()));

    int width = 0;
    int height = 0;
    int channels = 0;
    // The last argument asks for 4 channels whatever the file holds, which is why the loop below
    // steps 4 bytes a pixel and `channels` goes unused. The pointer frees the pixels on every way
    // out of the test.
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(stbi_load(file.c_str(), &width, &height, &channels, 4),
                                                                &stbi_image_free);
    ASSERT_TRUE(pixels) << "no PNG at " << file;
    // The drawable may have more pixels than the window has points (high DPI), never fewer.
    EXPECT_GE(width, 270);
    EXPECT_GE(height, 480);
    // Compares the proportions in whole numbers, without rounding: for 540x960 both products are
    // 259200.
    EXPECT_EQ(width * 480, height * 270) << "the window's proportions";
    std::set<std::uint32_t> colours;
    for (int i = 0; i < width * height; ++i) {
        const stbi_uc* pixel = pixels.get() + 4 * i;
        // Packs red, green and blue into one number and leaves alpha out, so pixels that differ
        // only in alpha count as one colour.
        colours.insert(std::uint32_t(pixel[0]) << 16 | std::uint32_t(pixel[1]) << 8 | pixel[2]);
    }
    EXPECT_GT(colours.size(), 2u) << "a blank image (one colour: the clear colour)";
    EXPECT_FALSE(colours.contains(0) && colours.size() == 1) << "black";
}

TEST(ProgramProcess, AWindowedRunStaysUntilItIsToldToQuitThenSavesAndEndsCleanly) {
    testsupport::TempFolder data("ovandrel-program");
    const std::filesystem::path preferences = data.Path() / "preferences.db";
    const pid_t pid = StartProgramProcess(
        data, {"--window", "180x320", "--prefs", preferences.string(), "--command", "ChangeContext Game Level_one"});
    // A window has no frame count: it runs until the level is reached (the program's own log says
    // so), and on until the signal.
    const std::string reached = "ChangeContext(Game, module, Level_one)";
    bool running = true;
    // Polls the log every 10 ms, up to 3000 times, so about 30 seconds at least before it gives
    // up. It stops early when the program has ended.
    for (int wait = 0;
         wait < 3000 && running && ReadFile(data.Path() / "stderr.txt").find(reached) == std::string::npos; ++wait) {
        // With WNOHANG, waitpid returns 0 while the child runs. Once the child has ended the call
        // returns its pid and reaps it, after which it cannot be waited for again.
        running = ::waitpid(pid, nullptr, WNOHANG) == 0;
        ::usleep(10'000);
    }
    // Without a display the program says so first and runs headless, which is not what this test
    // is about, so it is stopped and the test skipped.
    if (const std::string out = ReadFile(data.Path() / "stdout.txt"); out.find("Ovandrel: no display: ") == 0) {
        ::kill(pid, SIGKILL);
        WaitForProgramProcess(data, pid);
        GTEST_SKIP() << out;
    }
    // Has to stop the test here: a child that ended was reaped in the loop, so the signal would go
    // to a pid that is no longer its own and the second wait would throw. After a mere timeout
    // `running` is still true, and the scene check below fails instead.
    ASSERT_TRUE(running) << "ended by itself:\n" << ReadFile(data.Path() / "stderr.txt");
    ::kill(pid, SIGTERM);
    const Finished run = WaitForProgramProcess(data, pid);
    // Exit code 0 shows that the program handled the signal and returned normally; death by
    // SIGTERM would read as 143.
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_THAT(run.Out, HasSubstr("frames; the scene is Level_one"));
    engine::PreferenceStore store(preferences);
    EXPECT_EQ(store.GetString("LevelsModel"), R"({"CurrentLevel":"Level_one"})");
}

TEST(ProgramProcess, KeepsTheDemoRaceBehindItsFlag) {
    testsupport::TempFolder data("ovandrel-program");
    // No frame count is given, so the race has to end by itself, or the wait would never return.
    const Finished run = RunProgramProcess(data, {"--demo", "--headless", "--seed", "4", "--command", "runners 2"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_THAT(run.Out, HasSubstr("Race of 2 runners"));
    EXPECT_THAT(run.Out, HasSubstr("Race number 1 on this device"));
}

TEST(ProgramProcess, HelpListsEveryFlag) {
    testsupport::TempFolder data("ovandrel-program");
    const Finished run = RunProgramProcess(data, {"--help"});
    ASSERT_EQ(run.ExitCode, 0);
    for (const char* flag : {"--headless", "--window WxH", "--frames N", "--screenshot PATH", "--scene NAME",
                             "--bench-frames N", "--seed N", "--dev", "--data-dir PATH", "--prefs PATH",
                             "--command LINE", "--demo", "--runners N", "--time-limit S", "--help"}) {
        EXPECT_THAT(run.Out, HasSubstr(flag));
    }
}

TEST(ProgramProcess, RefusesBadValuesWithExitCode2AndNamesTheFlag) {
    // Each message is matched as a piece of the error output. Those that stop at a colon or before
    // a path leave the rest open, because it depends on the command's own error or on the folder.
    // As the case with 2 frames and 2 commands shows, a frame count equal to the number of
    // commands is not enough.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--frames", "0"}, "'--frames' must be more than 0, not 0"},
        {{"--frames", "-5"}, "'--frames' must be more than 0, not -5"},
        {{"--frames", "x"}, "'--frames' expects a number, not 'x'"},
        {{"--seed"}, "'--seed' needs a value"},
        {{"--prefs", ""}, "'--prefs' needs a file"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--window", "0x5"}, "'--window' needs sides from 1 to 16384, not 0x5"},
        {{"--window", "abc"}, "'--window' expects WIDTHxHEIGHT, such as 540x960, not 'abc'"},
        {{"--headless", "--scene", "Moonbase"}, "'--scene' Moonbase: there is no such scene in "},
        {{"--frames", "2", "--command", "help", "--command", "help"}, "'--frames' 2 is too few for 2 '--command'"},
        {{"--headless", "--frames", "3", "--command", "Teleport Moon"}, "'--command Teleport Moon': "},
        {{"--headless", "--frames", "3", "--command", "ChangeContext Game"}, "'--command ChangeContext Game': "},
    };
    // One folder serves all the runs, since each run empties the output files before writing.
    testsupport::TempFolder data("ovandrel-program");
    for (const auto& [arguments, message] : cases) {
        const Finished run = RunProgramProcess(data, arguments);
        // Code 2 marks a refused command line, apart from code 1, which the screenshot without a
        // display ends with.
        EXPECT_EQ(run.ExitCode, 2) << arguments.front() << ' ' << arguments.back();
        EXPECT_THAT(run.Err, HasSubstr(std::string("ovandrel: ") + message));
    }
}

// Base for the tests that build a `Program` in this process. The programs are locals of the test
// bodies, so they are gone before this destructor puts the shared data folder and console echo
// back, and the temporary folder, a member, is removed after that.
class ProgramInProcess : public ::testing::Test {
protected:
    ProgramInProcess() { engine::ConsoleLog::SetEcho(false); }
    ~ProgramInProcess() override {
        engine::ApplicationInfo::SetDataFolder({});
        engine::ConsoleLog::SetEcho(true);
    }

    // Goes through the real parser, so these programs are set up as a command line would set them
    // up.
    Arguments ArgumentsIn(const testsupport::TempFolder& folder) {
        return ParseArguments({"--headless", "--data-dir", folder.Path().string()});
    }

    // Returns a text in brackets where the service or its child container is missing, so a failed
    // comparison shows which one it was instead of crashing.
    static std::string ScopeName(Program& program) {
        composition::DIService* service = program.RootService();
        if (!service) return "(no DIService)";
        return service->ChildContainer() ? service->ChildContainer()->Name() : "(no scope)";
    }

    // Searches the root objects of all loaded scenes, not their children, and returns the first
    // match or null. Ask again after a scene change, since the earlier root objects go with their
    // scene.
    static const engine::GameObject* Root(Program& program, std::string_view name) {
        for (const auto& scene : program.Engine().GetWorld().LoadedScenes()) {
            for (const engine::GameObject* object : scene->RootObjects()) {
                if (object->Name() == name) return object;
            }
        }
        return nullptr;
    }

    testsupport::TempFolder data{"ovandrel-program"};
};

TEST_F(ProgramInProcess, TheFirstSceneHandsOverToTheLobbyInTheFirstFrame) {
    Program program(ArgumentsIn(data));
    program.LoadFirstScene();
    EXPECT_EQ(ScopeName(program), composition::DIService::FirstSceneContainerName);
    EXPECT_EQ(program.Engine().Scenes().ActiveSceneName(), "Bootstrap");
    ASSERT_NE(program.RootService(), nullptr);
    EXPECT_EQ(program.RootService()->Owner().Name(), "DIService");

    // The hand-over happens within this one frame, not in `LoadFirstScene`, whose own scope and
    // scene were checked just above.
    program.RunFrame();
    EXPECT_EQ(ScopeName(program), "Lobby");
    EXPECT_EQ(program.Engine().Scenes().ActiveSceneName(), "LobbyScene");
    EXPECT_NE(Root(program, "Camera"), nullptr);
    EXPECT_EQ(Root(program, "BootstrapLoader"), nullptr) << "the first scene's objects went with it";
}

TEST_F(ProgramInProcess, EveryLevelLoadsInItsOwnContextWithItsPlaces) {
    Program program(ArgumentsIn(data));
    program.LoadFirstScene();
    program.RunFrame();
    for (const char* level : {"Level_one", "Level_two"}) {
        // The change is complete when `Execute` returns: the checks follow without a frame in
        // between. The second pass also goes from one level straight to another within the same
        // kind of context.
        engine::DebugCommands::Shared().Execute(std::string("ChangeContext Game ") + level);
        EXPECT_EQ(ScopeName(program), "Game");
        EXPECT_EQ(program.Engine().Scenes().ActiveSceneName(), level);
        for (const char* name : {"Camera", "Track", "Finish"})
            EXPECT_NE(Root(program, name), nullptr) << level << ' ' << name;
        const engine::GameObject* starts = Root(program, "StartPositions");
        ASSERT_NE(starts, nullptr) << level;
        for (const char* start : {"PlayerStart", "BotStart1", "BotStart2", "BotStart3", "BotStart4"}) {
            EXPECT_NE(starts->GetTransform().Find(start), nullptr) << level << ' ' << start;
        }
        // Five different names were found above, so a count of 5 rules out any further place.
        EXPECT_EQ(starts->GetTransform().ChildCount(), 5u);
    }
}

TEST_F(ProgramInProcess, TheLobbysPlayButtonStartsTheCurrentLevel) {
    Program program(ArgumentsIn(data));
    program.LoadFirstScene();
    program.RunFrame();
    ASSERT_EQ(program.Engine().Scenes().ActiveSceneName(), "LobbyScene");
    const engine::GameObject* canvas = Root(program, "LobbyCanvas");
    ASSERT_NE(canvas, nullptr);
    // The path goes from child to child, so this fails if the button moves out of the panel.
    const engine::Transform* play = canvas->GetTransform().Find("SafeArea/PlayButton");
    ASSERT_NE(play, nullptr);
    auto* button = play->Owner().GetComponent<engine::ui::Button>();
    ASSERT_NE(button, nullptr);
    // A press from inside a frame, as the pointer's would come.
    const engine::FrameHook::Id press = program.Engine().InputHook().Add([button] { button->Press(); });
    program.RunFrame();
    // Removed before the next frame, so the button is pressed once and the hook does not keep a
    // pointer into a lobby that the press replaces.
    program.Engine().InputHook().Remove(press);
    program.RunFrame();
    EXPECT_EQ(program.Engine().Scenes().ActiveSceneName(), "Level_one") << "the current level of a new player";
    EXPECT_EQ(ScopeName(program), "Game");
}

TEST_F(ProgramInProcess, ASceneAskedForReplacesTheLobbyAfterTheFirstScene) {
    // A level asked for by name runs in the program's own scene context, not in "Game", while the
    // lobby keeps its usual one.
    const struct {
        const char* scene;
        const char* context;
    } cases[] = {{"Level_two", Program::SceneContext}, {"LobbyScene", "Lobby"}};
    for (const auto& c : cases) {
        Arguments arguments = ArgumentsIn(data);
        arguments.Scene = c.scene;
        // Built anew for each case and destroyed at the end of the pass, so the two programs never
        // overlap; they do share the data folder.
        Program program(arguments);
        program.LoadFirstScene();
        EXPECT_EQ(program.Engine().Scenes().ActiveSceneName(), "Bootstrap") << "the first scene still comes first";
        program.RunFrame();
        EXPECT_EQ(program.Engine().Scenes().ActiveSceneName(), c.scene);
        EXPECT_EQ(ScopeName(program), c.context) << c.scene;
        EXPECT_NE(program.RootService(), nullptr) << "the root service stays";
    }
}

TEST_F(ProgramInProcess, TheChangeContextCommandLivesAsLongAsTheProgram) {
    {
        // The inner block ends the program before the last check. The command is there as soon as
        // the program is constructed, but running it before `LoadFirstScene` throws.
        Program program(ArgumentsIn(data));
        EXPECT_TRUE(engine::DebugCommands::Shared().Contains("ChangeContext"));
        EXPECT_THROW(engine::DebugCommands::Shared().Execute("ChangeContext Game Level_one"),
                     util::InvalidOperationException)
            << "no root service before the first scene";
    }
    EXPECT_FALSE(engine::DebugCommands::Shared().Contains("ChangeContext"));
}

}  // namespace
}  // namespace app
