/*
 * Drives DebugConsole without a window. Text reaches a console in two ways: as messages of the
 * static ConsoleLog, which it listens to while it exists, and as command lines handed to Submit,
 * which echoes them and runs them on a DebugCommands. Both end up in Lines(), which the tests read
 * back, together with the completion and the history that an input field would use. ConsoleLog is
 * shared by the whole process, so what a test logs reaches whichever console is alive at that
 * moment.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/DebugCommands.h"
#include "engine/core/ConsoleLog.h"
#include "engine/sdl/DebugConsole.h"
#include "support/ConsoleCapture.h"

namespace engine::sdl {
namespace {

using Level = DebugConsole::Level;

std::vector<std::string> TextsOf(const DebugConsole& console) {
    std::vector<std::string> texts;
    for (const DebugConsole::Line& line : console.Lines()) texts.push_back(line.Text);
    return texts;
}

/// A console on commands of its own: "speed <factor:float> <smooth:bool>", "level <name:string>",
/// "levelup", "mode <which:Easy|Hard|Expert>" and "fail" (which throws).
struct ConsoleScene {
    // The body runs after the console member is built, so the console has to look commands up when
    // a line is submitted, not when it is constructed. The first handler captures this, so a scene
    // has to stay where it was built.
    ConsoleScene() {
        commands.Register("speed", {DebugParam::Float("factor"), DebugParam::Bool("smooth")},
                          [this](const DebugArgs& args) { speed = args.GetFloat(0); });
        commands.Register(
            "level", {DebugParam::String("name")}, [](const DebugArgs&) {}, "jumps to a level");
        commands.Register("levelup", {}, [](const DebugArgs&) {});
        commands.Register("mode", {DebugParam::Enum("which", {"Easy", "Hard", "Expert"})}, [](const DebugArgs&) {});
        commands.Register("fail", {}, [](const DebugArgs&) { throw std::runtime_error("the level is locked"); });
    }

    testsupport::ConsoleCapture quiet;  // no echo on standard error
    DebugCommands commands;
    // Built on the commands by reference and declared after them, so it is destroyed before them.
    DebugConsole console{commands};
    float speed = 0.0f;
};

TEST(DebugConsole, ShowsTheConsoleLogWithItsLevelsFromWhenItExists) {
    testsupport::ConsoleCapture quiet;
    // Logged while no console is listening, so it must be missing from the lines compared below.
    ConsoleLog::Info("before the console");
    DebugCommands commands;
    DebugConsole console(commands);
    // One message with a line break becomes two lines, both with the level of the message.
    ConsoleLog::Info("two\nlines");
    ConsoleLog::Warning("careful");
    ConsoleLog::Error("broken");
    // Assertions have no level of their own and show as errors, just as exceptions do in the
    // LevelOf check below.
    ConsoleLog::Assert("x > 0");

    std::vector<std::pair<Level, std::string>> lines;
    for (const auto& line : console.Lines()) lines.emplace_back(line.What, line.Text);
    EXPECT_EQ(lines, (std::vector<std::pair<Level, std::string>>{{Level::Info, "two"},
                                                                 {Level::Info, "lines"},
                                                                 {Level::Warning, "careful"},
                                                                 {Level::Error, "broken"},
                                                                 {Level::Error, "x > 0"}}));
    EXPECT_EQ(DebugConsole::LevelOf(LogType::Exception), Level::Error);
}

TEST(DebugConsole, KeepsOnlyTheNewestLines) {
    testsupport::ConsoleCapture quiet;
    DebugCommands commands;
    DebugConsole console(commands, 3);
    for (int i = 1; i <= 4; ++i) ConsoleLog::Info("line " + std::to_string(i));
    console.Add(Level::Info, "5\n6");
    EXPECT_EQ(TextsOf(console), (std::vector<std::string>{"line 4", "5", "6"}));
    EXPECT_EQ(console.Added(), 6u);
}

TEST(DebugConsole, StopsListeningWhenDestroyed) {
    testsupport::ConsoleCapture quiet;
    DebugCommands commands;
    // Compared with the count taken beforehand instead of zero, so that other listeners do not
    // disturb the test.
    const std::size_t before = ConsoleLog::MessageReceived().Count();
    { DebugConsole console(commands); }
    EXPECT_EQ(ConsoleLog::MessageReceived().Count(), before);
}

TEST(DebugConsole, RunsCommandsAndShowsWhatFailsInsteadOfThrowing) {
    ConsoleScene scene;
    // The blanks around the line must not become part of the command name or its arguments.
    scene.console.Submit("  speed 2.5 true ");
    EXPECT_FLOAT_EQ(scene.speed, 2.5f);

    const struct {
        const char* line;
        const char* says;  // part of the error line
    } failures[] = {
        {"sped 2", "Unknown debug command 'sped'"},
        {"speed fast true", "speed"},
        {"level \"open", "quote"},
        {"fail", "the level is locked"},
    };
    for (const auto& failure : failures) {
        EXPECT_NO_THROW(scene.console.Submit(failure.line)) << failure.line;
        // Keeps the index below from wrapping round: size() is unsigned, so size() - 2 on a
        // shorter list would be huge. A failure adds exactly two lines, the echo and then the
        // error, which is why the echo is sought second from the end.
        ASSERT_GE(scene.console.Lines().size(), 2u);
        const auto& echo = scene.console.Lines()[scene.console.Lines().size() - 2];
        const auto& error = scene.console.Lines().back();
        EXPECT_EQ(echo.What, Level::Input);
        EXPECT_EQ(echo.Text, std::string("> ") + failure.line);
        EXPECT_EQ(error.What, Level::Error) << failure.line;
        EXPECT_NE(error.Text.find(failure.says), std::string::npos) << error.Text;
    }

    const std::size_t lines = scene.console.Lines().size();
    scene.console.Submit("   ");
    EXPECT_EQ(scene.console.Lines().size(), lines) << "a blank line does nothing";
}

TEST(DebugConsole, HelpListsTheCommandsUnlessACommandOfThatNameExists) {
    ConsoleScene scene;
    scene.console.Submit("help");
    const std::vector<std::string> texts = TextsOf(scene.console);
    EXPECT_EQ(texts.front(), "> help");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "level <name:string> - jumps to a level"), texts.end())
        << ::testing::PrintToString(texts);
    // The echo plus the five commands of the scene; the built-in help does not list itself.
    EXPECT_EQ(texts.size(), 1u + 5u) << "one line per command";

    bool ownHelpRan = false;
    // Registered after the built-in help has already answered once, so the choice between the two
    // is made at each Submit.
    scene.commands.Register("help", {}, [&](const DebugArgs&) { ownHelpRan = true; });
    scene.console.Submit("help");
    EXPECT_TRUE(ownHelpRan);
}

TEST(DebugConsole, CompletesCommandNamesAndParameterValues) {
    ConsoleScene scene;
    // One match is completed in full with a blank after it, ready for the next word. Several
    // matches extend the line as far as they agree: "lev" grows to "level", which "levelup"
    // shares, while "mode E" stays because Easy and Expert share no more than the E. Case is
    // ignored when matching, and the registered spelling replaces what was typed. With no match,
    // an unknown command or an open quote, the line comes back unchanged.
    const struct {
        const char* line;
        const char* completed;
        std::vector<std::string> candidates;
    } cases[] = {
        {"sp", "speed ", {"speed"}},
        {"lev", "level", {"level", "levelup"}},
        {"LEVELU", "levelup ", {"levelup"}},
        {"", "", {"fail", "help", "level", "levelup", "mode", "speed"}},
        {"mode E", "mode E", {"Easy", "Expert"}},
        {"mode ex", "mode Expert ", {"Expert"}},
        {"speed 2 t", "speed 2 true ", {"true"}},
        {"speed ", "speed ", {}},  // a float has no values to offer
        {"level Le", "level Le", {}},
        {"zzz", "zzz", {}},
        {"warp x", "warp x", {}},
        {"mode \"Ea", "mode \"Ea", {}},
    };
    for (const auto& c : cases) {
        const DebugConsole::Completion completion = scene.console.Complete(c.line);
        EXPECT_EQ(completion.Line, c.completed) << "'" << c.line << "'";
        EXPECT_EQ(completion.Candidates, c.candidates) << "'" << c.line << "'";
    }
}

TEST(DebugConsole, WalksTheHistoryAndComesBackToTheDraft) {
    ConsoleScene scene;
    scene.console.Submit("levelup");
    // Submitted twice in a row but kept once in the history.
    scene.console.Submit("speed 1 false");
    scene.console.Submit("speed 1 false");
    scene.console.Submit("mode Easy");
    EXPECT_EQ(scene.console.History(), (std::vector<std::string>{"levelup", "speed 1 false", "mode Easy"}));

    // The first step back stores the text being typed, "lev", as the draft. The later calls pass
    // the recalled line, as an input field would, and that must not replace the draft. Both ends
    // hold: the oldest entry repeats going back, the draft repeats going forward.
    EXPECT_EQ(scene.console.PreviousInHistory("lev"), "mode Easy");
    EXPECT_EQ(scene.console.PreviousInHistory("mode Easy"), "speed 1 false");
    EXPECT_EQ(scene.console.PreviousInHistory("speed 1 false"), "levelup");
    EXPECT_EQ(scene.console.PreviousInHistory("levelup"), "levelup") << "nothing older";
    EXPECT_EQ(scene.console.NextInHistory(), "speed 1 false");
    EXPECT_EQ(scene.console.NextInHistory(), "mode Easy");
    EXPECT_EQ(scene.console.NextInHistory(), "lev") << "the draft";
    EXPECT_EQ(scene.console.NextInHistory(), "lev");

    scene.console.Submit("levelup");
    EXPECT_EQ(scene.console.PreviousInHistory(""), "levelup") << "browsing starts again from the newest";
}

}  // namespace
}  // namespace engine::sdl
