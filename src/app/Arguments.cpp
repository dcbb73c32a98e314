#include "app/Arguments.h"

#include <charconv>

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

}  // namespace

const char* Usage() {
    return "Usage: ovandrel [options]\n"
           "  --headless          run without a window (the only mode for now)\n"
           "  --seed N            seed of the engine's random source; the same seed repeats a run\n"
           "  --dev               behave as a development build\n"
           "  --data-dir PATH     folder of the preference store and device id\n"
           "                      (default: $OVANDREL_DATA_DIR, $XDG_DATA_HOME/ovandrel or ~/.local/share/ovandrel)\n"
           "  --command LINE      run a debug command at start, such as \"runners 3\"; repeatable\n"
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
        } else if (flag == "--dev") {
            parsed.Development = true;
        } else if (flag == "--seed") {
            parsed.Seed = Number<std::uint64_t>(flag, value());
        } else if (flag == "--data-dir") {
            const std::string& folder = value();
            if (folder.empty()) throw ArgumentError("'--data-dir' needs a folder");
            parsed.DataFolder = std::filesystem::path(folder);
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
    return parsed;
}

}  // namespace app
