#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

/// A command line the program cannot run with; the message says which option is wrong.
class ArgumentError : public std::runtime_error {
public:
    explicit ArgumentError(const std::string& message) : std::runtime_error(message) {}
};

/// What the command line asks for.
struct Arguments {
    bool Help = false;
    bool Headless = true;           ///< the only mode until the windowed game exists
    std::uint64_t Seed = 1;         ///< the engine's random source
    bool Development = false;       ///< a development build's behaviour in any build
    std::optional<std::filesystem::path> DataFolder;  ///< where the preference store and device id live
    std::vector<std::string> Commands;  ///< debug command lines run at start, in order
    int Runners = 5;
    double TimeLimitSeconds = 60.0;
};

/// Reads `--headless`, `--seed N`, `--dev`, `--data-dir PATH`, `--command LINE` (repeatable),
/// `--runners N`, `--time-limit S` and `--help`.
Arguments ParseArguments(const std::vector<std::string>& arguments);

/// The help text of the options above.
const char* Usage();

}  // namespace app
