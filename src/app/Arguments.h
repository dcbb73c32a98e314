#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace progression {
enum class ScenesEnum : std::int32_t;
}

namespace app {

/// A command line the program cannot run with; the message says which option is wrong.
class ArgumentError : public std::runtime_error {
public:
    explicit ArgumentError(const std::string& message) : std::runtime_error(message) {}
};

/// What the command line asks for.
struct Arguments {
    /// Frames a headless run lasts unless `--frames` says otherwise (10 s on the simulated clock).
    static constexpr int DefaultFrames = 600;

    /// The window's size unless `--window` says otherwise: a portrait phone's proportions.
    static constexpr int DefaultWindowWidth = 540;
    static constexpr int DefaultWindowHeight = 960;
    /// The largest side `--window` takes.
    static constexpr int LargestWindowSide = 16384;

    bool Help = false;
    bool Headless = false;          ///< `--headless` given: no window
    bool Demo = false;              ///< run the headless demo race instead of the game's scenes
    int Frames = DefaultFrames;     ///< frames the game's scenes run for before the program exits
    bool FramesGiven = false;       ///< `--frames` given (a windowed run without it lasts until the window closes)
    int WindowWidth = DefaultWindowWidth;    ///< `--window WxH`: the window's size in points
    int WindowHeight = DefaultWindowHeight;
    std::optional<std::filesystem::path> Screenshot;  ///< `--screenshot PATH`: the PNG of the last frame
    std::optional<std::string> Scene;  ///< `--scene NAME`: the scene the first scene hands over to
    int BenchFrames = 0;               ///< `--bench-frames N`: frames drawn and timed (0: no benchmark)
    std::uint64_t Seed = 1;         ///< the engine's random source
    bool Development = false;       ///< a development build's behaviour in any build
    std::optional<std::filesystem::path> DataFolder;       ///< where the preference store and device id live
    std::optional<std::filesystem::path> PreferencesFile;  ///< the preference database; default: the data folder's
    std::vector<std::string> Commands;  ///< debug command lines, in order (see `Usage` for when they run)
    int Runners = 5;
    double TimeLimitSeconds = 60.0;
    bool Autoplay = false;          ///< `--autoplay`: a headless race with the player on autopilot
    std::string Level = "Level_one";  ///< `--level NAME`: the level `--autoplay` races
    bool LevelGiven = false;
    int Races = 0;                  ///< `--races N`: races run by `--autoplay` (0: one, described in full)
};

/// The level scene named `name` that can be raced (not the lobby); none for another name.
std::optional<progression::ScenesEnum> RaceLevel(const std::string& name);

/// Reads `--headless`, `--window WxH`, `--screenshot PATH`, `--scene NAME`, `--bench-frames N`,
/// `--demo`, `--autoplay`, `--level NAME`, `--races N`, `--frames N`, `--seed N`, `--dev`,
/// `--data-dir PATH`, `--prefs PATH`, `--command LINE` (repeatable), `--runners N`,
/// `--time-limit S` and `--help`.
Arguments ParseArguments(const std::vector<std::string>& arguments);

/// The help text of the options above.
const char* Usage();

/// Applies the flags that set what the application is (development mode, data folder) and
/// returns the preference database file of the run: `--prefs`, else the data folder's.
std::filesystem::path ApplyApplicationSettings(const Arguments& arguments);

}  // namespace app
