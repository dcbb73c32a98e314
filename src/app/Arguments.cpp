/*
 * Turns the command line into an Arguments value and applies the settings in it that hold for the
 * whole process. ParseArguments walks the list once, converting values through the small helpers,
 * and throws ArgumentError on the first bad one. Rules about which options go together are checked
 * after the loop, so the order of the options does not matter. ApplyApplicationSettings takes the
 * parsed result, sets the build flag and data folder, and returns the preference file to use.
 */
#include "app/Arguments.h"

#include <charconv>
#include <string_view>
#include <tuple>
#include <utility>

#include "engine/core/ApplicationInfo.h"
#include "engine/storage/PreferenceStore.h"
#include "progression/ScenesEnum.h"

namespace app {

namespace {

// Reads the whole text as one number of type T. Empty text, a leading space or plus sign, and a
// value too large for T are refused, as is a minus sign when T is unsigned.
template <class T>
T Number(const std::string& flag, const std::string& text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use, so "12x" reads as 12;
    // comparing the end is what refuses it.
    if (error != std::errc() || end != text.data() + text.size()) {
        throw ArgumentError("'" + flag + "' expects a number, not '" + text + "'");
    }
    return value;
}

// Refuses an empty text and nothing else; whether the path exists is not looked at. The last
// argument completes the message, as in "'--prefs' needs a file".
std::filesystem::path Path(const std::string& flag, const std::string& text, const char* what) {
    if (text.empty()) throw ArgumentError("'" + flag + "' needs " + what);
    return std::filesystem::path(text);
}

/// A window size written `WIDTHxHEIGHT`.
std::pair<int, int> WindowSize(const std::string& flag, const std::string& text) {
    // Splits at the first x: "540x960" gives 540 and 960, while "540x960x2" fails because "960x2"
    // is not a whole number.
    const std::size_t x = text.find('x');
    int width = 0;
    int height = 0;
    const auto read = [](std::string_view part, int& value) {
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        return !part.empty() && error == std::errc() && end == part.data() + part.size();
    };
    // The npos test has to come first. Without it x + 1 would wrap to 0, and a plain "540" would
    // be read as both width and height.
    if (x == std::string::npos || !read(std::string_view(text).substr(0, x), width) ||
        !read(std::string_view(text).substr(x + 1), height)) {
        throw ArgumentError("'" + flag + "' expects WIDTHxHEIGHT, such as 540x960, not '" + text + "'");
    }
    // Zero and negative sides parse as valid integers, so the range needs this test of its own.
    // Both limits are allowed values.
    const auto fits = [](int side) { return side >= 1 && side <= Arguments::LargestWindowSide; };
    if (!fits(width) || !fits(height)) {
        throw ArgumentError("'" + flag + "' needs sides from 1 to " + std::to_string(Arguments::LargestWindowSide) +
                            ", not " + text);
    }
    return {width, height};
}

}  // namespace

// Finds the scene whose name matches exactly, including case. The lobby is a member of the same
// enum but not a race, so its name gives nullopt just as an unknown name does.
std::optional<progression::ScenesEnum> RaceLevel(const std::string& name) {
    for (const auto& member : EnumMembers(progression::ScenesEnum{})) {
        if (member.Name == name && member.Value != progression::ScenesEnum::LobbyScene) return member.Value;
    }
    return std::nullopt;
}

// One string literal, so the caller has nothing to free. It restates rules that ParseArguments
// enforces, such as the frame count having to exceed the number of commands, so both must change
// together.
const char* Usage() {
    return "Usage: ovandrel [options]\n"
           "  --headless          run without a window, on the simulated clock. Without it the game opens a\n"
           "                      window (or, without a display, says so and runs headless)\n"
           "  --window WxH        the window's size in points (default 540x960)\n"
           "  --frames N          run N frames, then exit; N > 0. Headless (default 600) they are frames of the\n"
           "                      simulated clock (1/60 s each); a window without it stays until closed.\n"
           "                      The first scene is ready before frame 1\n"
           "  --screenshot PATH   run --frames N frames (default 600) of the window's loop on the simulated\n"
           "                      clock in a hidden window, then write the last one to PATH as a PNG\n"
           "  --scene NAME        start at scene NAME: the first scene hands over to it instead of the lobby\n"
           "  --bench-frames N    draw N frames as fast as they go, then print the median and p99 frame time\n"
           "                      and the time from the process's start to the first drawn frame\n"
           "  --seed N            seed of the engine's random source; the same seed repeats a run\n"
           "  --dev               behave as a development build\n"
           "  --data-dir PATH     folder of the preference store and device id\n"
           "                      (default: $OVANDREL_DATA_DIR, $XDG_DATA_HOME/ovandrel or ~/.local/share/ovandrel)\n"
           "  --prefs PATH        the preference database file (default: preferences.db in the data folder)\n"
           "  --command LINE      a debug command line, such as \"ChangeContext Game Level_one\"; repeatable.\n"
           "                      The Nth one runs at the start of frame N+1, one a frame in the order given\n"
           "                      (frame 1 belongs to the first scene), so --frames must exceed their count.\n"
           "                      With --demo they all run before the race (\"runners 3\"); \"help\" lists them\n"
           "  --autoplay          race a level headless with the player on autopilot (it only moves the\n"
           "                      joystick), then print each runner's place and time, the outcome and the\n"
           "                      race time. The same --seed gives the same output\n"
           "  --level NAME        the level --autoplay races: Level_one (default) or Level_two\n"
           "  --races N           with --autoplay: N races, seeds from --seed on, then the player's win rate\n"
           "                      and the mean place and finishing time of the player and of the bots\n"
           "  --demo              run the headless demo race of task-library flows instead\n"
           "  --runners N         runners in the demo race, 1 to 5 (default 5)\n"
           "  --time-limit S      time limit of the demo race in seconds (default 60)\n"
           "  --help              this text\n"
           "In the window: the mouse or a finger presses buttons and takes the joystick; WASD or the arrows\n"
           "steer; Escape pauses and resumes; F12 saves screenshot-YYYYMMDD-HHMMSS.png in the data folder;\n"
           "the backquote key opens the debug console.\n";
}

Arguments ParseArguments(const std::vector<std::string>& arguments) {
    Arguments parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        // Steps i onto the value so that the loop does not read it as an option next. Whatever
        // follows is taken, even if it looks like an option: "--scene --dev" makes "--dev" the
        // scene name. The flag reference was bound before the step and still names the option in
        // messages.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw ArgumentError("'" + flag + "' needs a value");
            return arguments[++i];
        };
        if (flag == "--help" || flag == "-h") {
            // The loop goes on after this, so a bad option elsewhere on the line still throws
            // instead of showing the help.
            parsed.Help = true;
        } else if (flag == "--headless") {
            parsed.Headless = true;
        } else if (flag == "--autoplay") {
            parsed.Autoplay = true;
        } else if (flag == "--level") {
            parsed.Level = value();
            // Level has a default, so the name alone cannot tell whether the option was typed; the
            // check for '--autoplay' below needs to know.
            parsed.LevelGiven = true;
            // RaceLevel serves as a yes or no test here; the level stays stored by name.
            if (!RaceLevel(parsed.Level)) {
                throw ArgumentError("'--level' expects Level_one or Level_two, not '" + parsed.Level + "'");
            }
        } else if (flag == "--races") {
            parsed.Races = Number<int>(flag, value());
            // Since zero and less are refused, Races above 0 means further down that the option
            // was given. BenchFrames is used in the same way.
            if (parsed.Races <= 0) throw ArgumentError("'--races' must be more than 0, not " + std::to_string(parsed.Races));
        } else if (flag == "--demo") {
            parsed.Demo = true;
        } else if (flag == "--dev") {
            parsed.Development = true;
        } else if (flag == "--frames") {
            parsed.Frames = Number<int>(flag, value());
            if (parsed.Frames <= 0) throw ArgumentError("'--frames' must be more than 0, not " + std::to_string(parsed.Frames));
            // Kept apart from the count, which has a default: a window closes by itself after
            // Frames only if the option was given.
            parsed.FramesGiven = true;
        } else if (flag == "--window") {
            std::tie(parsed.WindowWidth, parsed.WindowHeight) = WindowSize(flag, value());
        } else if (flag == "--screenshot") {
            parsed.Screenshot = Path(flag, value(), "a file");
        } else if (flag == "--scene") {
            parsed.Scene = value();
            if (parsed.Scene->empty()) throw ArgumentError("'--scene' needs a scene name");
        } else if (flag == "--bench-frames") {
            parsed.BenchFrames = Number<int>(flag, value());
            if (parsed.BenchFrames <= 0) {
                throw ArgumentError("'--bench-frames' must be more than 0, not " + std::to_string(parsed.BenchFrames));
            }
        } else if (flag == "--seed") {
            parsed.Seed = Number<std::uint64_t>(flag, value());
        } else if (flag == "--data-dir") {
            parsed.DataFolder = Path(flag, value(), "a folder");
        } else if (flag == "--prefs") {
            parsed.PreferencesFile = Path(flag, value(), "a file");
        } else if (flag == "--command") {
            // Commands pile up in the order given, whereas repeating an option with a single value
            // keeps the last one.
            parsed.Commands.push_back(value());
        } else if (flag == "--runners") {
            parsed.Runners = Number<int>(flag, value());
        } else if (flag == "--time-limit") {
            parsed.TimeLimitSeconds = Number<double>(flag, value());
        } else {
            throw ArgumentError("unknown option '" + flag + "'");
        }
    }
    // Leaves before the rules on combinations, so "--help --races 3" shows the help instead of
    // complaining about '--autoplay'.
    if (parsed.Help) return parsed;
    if (!parsed.Autoplay && (parsed.LevelGiven || parsed.Races > 0)) {
        // With both options given, the message names '--races'.
        throw ArgumentError(std::string(parsed.Races > 0 ? "'--races'" : "'--level'") + " needs '--autoplay'");
    }
    if (parsed.Autoplay) {
        // The autopilot race is a headless run of its own.
        const char* other = parsed.Demo                ? "'--demo'"
                            : parsed.Screenshot        ? "'--screenshot'"
                            : parsed.BenchFrames > 0   ? "'--bench-frames'"
                            : parsed.Scene             ? "'--scene'"
                            : !parsed.Commands.empty() ? "'--command'"
                            : parsed.FramesGiven       ? "'--frames'"
                                                       : nullptr;
        // Names the first conflict in the order of the chain above, so '--demo' together with
        // '--scene' reports just '--demo'.
        if (other) throw ArgumentError(std::string("'--autoplay' cannot run with ") + other);
        // Autoplay implies headless, which also makes the run bounded below. The command count
        // check still passes, as commands were refused just above.
        parsed.Headless = true;
    }
    // Both options need the window's loop, so either one rules out headless and demo runs.
    const bool windowOnly = parsed.Screenshot || parsed.BenchFrames > 0;
    if (windowOnly && (parsed.Headless || parsed.Demo)) {
        throw ArgumentError(std::string(parsed.Screenshot ? "'--screenshot'" : "'--bench-frames'") + " needs a window, not " +
                            (parsed.Demo ? "'--demo'" : "'--headless'"));
    }
    if (parsed.Screenshot && parsed.BenchFrames > 0) {
        throw ArgumentError("'--screenshot' and '--bench-frames' cannot run together");
    }
    // A windowed run without a frame count lasts until the window closes: any number of commands fit.
    const bool bounded = parsed.Headless || parsed.FramesGiven || windowOnly;
    // In a benchmark the commands have to fit into its own frame count, so that takes the place of
    // Frames.
    const int frames = parsed.BenchFrames > 0 ? parsed.BenchFrames : parsed.Frames;
    // Commands start at frame 2, one a frame, so N frames have room for N - 1: with 3 frames, 2
    // commands pass and 3 throw. The demo is exempt because it runs its commands before the race.
    // The count is positive here, as the loop refuses anything else, so the cast to unsigned keeps
    // its value.
    if (!parsed.Demo && bounded && parsed.Commands.size() >= static_cast<std::size_t>(frames)) {
        const char* flag = parsed.BenchFrames > 0 ? "'--bench-frames' " : "'--frames' ";
        throw ArgumentError(flag + std::to_string(frames) + " is too few for " + std::to_string(parsed.Commands.size()) +
                            " '--command' (they run from frame 2, one a frame)");
    }
    return parsed;
}

std::filesystem::path ApplyApplicationSettings(const Arguments& arguments) {
    // The data folder comes first: the default database file lives in it.
    engine::ApplicationInfo::SetDevelopmentBuild(arguments.Development);
    // Without the option the folder is left as ApplicationInfo has it.
    if (arguments.DataFolder) engine::ApplicationInfo::SetDataFolder(*arguments.DataFolder);
    // The argument of value_or is evaluated in any case, so DefaultFile runs even when '--prefs'
    // names a file; its result is then dropped.
    return arguments.PreferencesFile.value_or(engine::PreferenceStore::DefaultFile());
}

}  // namespace app
