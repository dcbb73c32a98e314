// The debug command line: the input is one line, run against a registry holding the program's
// commands beside one command for each kind of parameter. A line that does not run must raise
// `DebugCommandException` and leave its handler unrun; a line that runs must hand its handler
// exactly the words it splits into, each read as its parameter's kind. Splitting is checked on
// its own too: the words, quoted again, split into the same words.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/app/DebugCommands.h"

namespace {

using engine::DebugArgs;
using engine::DebugParam;

/// The words of the line being run, and whether a handler ran.
struct Run {
    std::vector<std::string> words;
    bool handled = false;
};

Run current;

/// A registry with the game's commands ("ChangeContext", "help", the level jump) and one of each kind.
engine::DebugCommands& TheCommands() {
    static engine::DebugCommands commands;
    static const bool registered = [] {
        const auto checked = [](auto check) {
            return [check](const DebugArgs& args) {
                current.handled = true;
                fuzz::Check(args.Count() + 1 == current.words.size(), "the handler got another number of arguments");
                check(args);
            };
        };
        commands.Register("ChangeContext", {DebugParam::String("contextName"), DebugParam::String("sceneName")},
                          checked([](const DebugArgs& args) {
                              fuzz::Check(args.GetString(0) == current.words[1] && args.GetString(1) == current.words[2],
                                          "a string argument differs from its word");
                          }));
        commands.Register("help", {}, checked([](const DebugArgs&) {}));
        commands.Register("level", {DebugParam::Enum("level", {"LobbyScene", "Level_one", "Level_two"})},
                          checked([](const DebugArgs& args) {
                              fuzz::Check(args.GetEnumName(0) == current.words[1], "the member differs from its word");
                          }));
        commands.Register("fps", {DebugParam::Bool("on")}, checked([](const DebugArgs& args) {
                              const std::string& word = current.words[1];
                              fuzz::Check(args.GetBool(0) == (word == "1" || word.size() == 4),
                                          "a boolean reads as the other value");
                          }));
        commands.Register("runners", {DebugParam::Int("count")}, checked([](const DebugArgs& args) {
                              fuzz::Check(std::to_string(args.GetInt(0)) ==
                                              std::to_string(std::stoll(current.words[1])),
                                          "an integer reads as another number");
                          }));
        commands.Register("speed", {DebugParam::Float("factor"), DebugParam::Bool("smooth")},
                          checked([](const DebugArgs& args) {
                              fuzz::Check(std::isfinite(args.GetFloat(0)), "a float argument is not finite");
                          }));
        return true;
    }();
    (void)registered;
    return commands;
}

/// `word` in quotes, with its quotes and backslashes escaped.
std::string Quoted(const std::string& word) {
    std::string quoted = "\"";
    for (const char c : word) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::DebugCommands& commands = TheCommands();
    const auto line = fuzz::Text(data, size);

    bool splits = true;
    try {
        current = Run{engine::DebugCommands::SplitLine(line)};
    } catch (const engine::DebugCommandException&) {
        splits = false;
        current = Run{};
    }
    if (splits) {
        std::string again;
        for (const std::string& word : current.words) again += Quoted(word) + " ";
        fuzz::Check(engine::DebugCommands::SplitLine(again) == current.words, "the quoted words split otherwise");
    }

    try {
        commands.Execute(line);
        fuzz::Check(current.handled, "a line ran without its handler");
    } catch (const engine::DebugCommandException&) {
        fuzz::Check(!current.handled, "a handler ran for a line that was refused");
    } catch (const std::exception& error) {
        fuzz::FailOnUnexpected(error, "running the line");
    }
    return 0;
}
