#include "app/Arguments.h"

#include <charconv>

#include "engine/core/ApplicationInfo.h"
#include "engine/storage/PreferenceStore.h"

namespace app {

namespace {

template <class T>
T Number(const std::string& flag, const std::string& text) {
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        throw ArgumentError("'" + flag + "' expects a number, not '" + text + "'");
    }
    return value;
}

std::filesystem::path Path(const std::string& flag, const std::string& text, const char* what) {
    if (text.empty()) throw ArgumentError("'" + flag + "' needs " + what);
    return std::filesystem::path(text);
}

}  // namespace

const char* Usage() {
    return "Usage: ovandrel [options]\n"
           "  --headless          run without a window (the only mode for now)\n"
           "  --frames N          run the game's scenes for N frames of the simulated clock (1/60 s each),\n"
           "                      then exit; N > 0 (default 600). The first scene is ready before frame 1\n"
           "  --seed N            seed of the engine's random source; the same seed repeats a run\n"
           "  --dev               behave as a development build\n"
           "  --data-dir PATH     folder of the preference store and device id\n"
           "                      (default: $OVANDREL_DATA_DIR, $XDG_DATA_HOME/ovandrel or ~/.local/share/ovandrel)\n"
           "  --prefs PATH        the preference database file (default: preferences.db in the data folder)\n"
           "  --command LINE      a debug command line, such as \"ChangeContext Game Level_one\"; repeatable.\n"
           "                      The Nth one runs at the start of frame N+1, one a frame in the order given\n"
           "                      (frame 1 belongs to the first scene), so --frames must exceed their count.\n"
           "                      With --demo they all run before the race (\"runners 3\"); \"help\" lists them\n"
           "  --demo              run the headless demo race of task-library flows instead\n"
           "  --runners N         runners in the demo race, 1 to 5 (default 5)\n"
           "  --time-limit S      time limit of the demo race in seconds (default 60)\n"
           "  --help              this text\n";
}

Arguments ParseArguments(const std::vector<std::string>& arguments) {
    Arguments parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw ArgumentError("'" + flag + "' needs a value");
            return arguments[++i];
        };
        if (flag == "--help" || flag == "-h") {
            parsed.Help = true;
        } else if (flag == "--headless") {
            parsed.Headless = true;
        } else if (flag == "--demo") {
            parsed.Demo = true;
        } else if (flag == "--dev") {
            parsed.Development = true;
        } else if (flag == "--frames") {
            parsed.Frames = Number<int>(flag, value());
            if (parsed.Frames <= 0) throw ArgumentError("'--frames' must be more than 0, not " + std::to_string(parsed.Frames));
        } else if (flag == "--seed") {
            parsed.Seed = Number<std::uint64_t>(flag, value());
        } else if (flag == "--data-dir") {
            parsed.DataFolder = Path(flag, value(), "a folder");
        } else if (flag == "--prefs") {
            parsed.PreferencesFile = Path(flag, value(), "a file");
        } else if (flag == "--command") {
            parsed.Commands.push_back(value());
        } else if (flag == "--runners") {
            parsed.Runners = Number<int>(flag, value());
        } else if (flag == "--time-limit") {
            parsed.TimeLimitSeconds = Number<double>(flag, value());
        } else {
            throw ArgumentError("unknown option '" + flag + "'");
        }
    }
    if (!parsed.Help && !parsed.Demo && parsed.Commands.size() >= static_cast<std::size_t>(parsed.Frames)) {
        throw ArgumentError("'--frames' " + std::to_string(parsed.Frames) + " is too few for " +
                            std::to_string(parsed.Commands.size()) + " '--command' (they run from frame 2, one a frame)");
    }
    return parsed;
}

std::filesystem::path ApplyApplicationSettings(const Arguments& arguments) {
    // The data folder comes first: the default database file lives in it.
    engine::ApplicationInfo::SetDevelopmentBuild(arguments.Development);
    if (arguments.DataFolder) engine::ApplicationInfo::SetDataFolder(*arguments.DataFolder);
    return arguments.PreferencesFile.value_or(engine::PreferenceStore::DefaultFile());
}

}  // namespace app
