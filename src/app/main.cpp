#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>

#include "app/HeadlessDemo.h"

namespace {

void PrintUsage() {
    std::cout << "Usage: ovandrel [--headless] [--seed N] [--runners N] [--time-limit SECONDS]\n"
                 "  --headless          run without a window (the only mode for now)\n"
                 "  --seed N            seed of the engine's random source; the same seed repeats a run\n"
                 "  --runners N         runners in the demo race, 1 to 5 (default 5)\n"
                 "  --time-limit S      time limit of the demo race in seconds (default 60)\n";
}

template <class T>
bool ParseNumber(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int main(int argc, char** argv) {
    app::DemoOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--help" || flag == "-h") {
            PrintUsage();
            return 0;
        } else if (flag == "--headless") {
            continue;
        } else if (flag == "--seed" && hasValue && ParseNumber(argv[i + 1], options.Seed)) {
            ++i;
        } else if (flag == "--runners" && hasValue && ParseNumber(argv[i + 1], options.Runners)) {
            ++i;
        } else if (flag == "--time-limit" && hasValue && ParseNumber(argv[i + 1], options.TimeLimitSeconds)) {
            ++i;
        } else {
            std::cerr << "ovandrel: bad or incomplete option '" << flag << "'\n";
            PrintUsage();
            return 2;
        }
    }

    std::cout << "Ovandrel: the windowed game is not built yet. Running the headless demo instead:\n"
                 "a race of task-library flows on the simulated clock.\n\n";
    try {
        app::RunHeadlessDemo(options, std::cout);
    } catch (const std::exception& error) {
        std::cerr << "ovandrel: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
