/*
 * Keeps a bounded log of lines and runs, remembers and completes typed command lines, without
 * drawing. The constructor subscribes to the console log, so logged messages and what `Submit`
 * shows meet in `Add`, which splits, counts and trims lines. `Submit` also fills the history that
 * `PreviousInHistory` and `NextInHistory` walk, sharing one position and one draft. `Complete`
 * changes nothing: it finds candidates for the last word from the registered commands and their
 * usage texts.
 */
#include "engine/sdl/DebugConsole.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engine/app/DebugCommands.h"

namespace engine::sdl {
namespace {

constexpr std::string_view HelpCommand = "help";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Folds only ASCII letters and ignores the locale; other bytes, such as those of UTF-8 letters,
// stay as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool StartsWith(std::string_view text, std::string_view prefix, bool ignoreCase) {
    if (text.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [ignoreCase](char a, char b) { return ignoreCase ? Lower(a) == Lower(b) : a == b; });
}

/// The candidates starting with `prefix`: exact prefixes when any, else ignoring case; sorted.
std::vector<std::string> Matching(const std::vector<std::string>& candidates, std::string_view prefix) {
    std::vector<std::string> found;
    // The pass ignoring case runs only when the exact one finds nothing: of "Give" and "god", the
    // prefix "g" gives just "god".
    for (bool ignoreCase : {false, true}) {
        for (const std::string& candidate : candidates) {
            if (StartsWith(candidate, prefix, ignoreCase)) found.push_back(candidate);
        }
        if (!found.empty()) break;
    }
    std::sort(found.begin(), found.end());
    // `unique` drops only equal neighbours, so the sort has to come first.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Needs at least one word, since it starts from the front one and shortens it against each. Case
// counts here: "Give" and "god" share nothing.
std::string CommonPrefix(const std::vector<std::string>& words) {
    std::string prefix = words.front();
    for (const std::string& word : words) {
        std::size_t same = 0;
        while (same < prefix.size() && same < word.size() && prefix[same] == word[same]) ++same;
        prefix.resize(same);
    }
    return prefix;
}

/// The values a parameter offers, read from its usage text (`<name:One|Two>`, `<name:bool>`).
std::vector<std::string> ValuesOfParameter(std::string_view usage, std::size_t index) {
    std::size_t at = 0;
    // Counts `<...>` groups from 0: in "spawn <kind:Cat|Dog> <big:bool>", index 1 gives "false"
    // and "true". A missing group, closing bracket or colon gives no values.
    for (std::size_t seen = 0;; ++seen) {
        at = usage.find('<', at);
        if (at == std::string_view::npos) return {};
        const std::size_t end = usage.find('>', at);
        if (end == std::string_view::npos) return {};
        if (seen == index) {
            const std::string_view param = usage.substr(at + 1, end - at - 1);
            const std::size_t colon = param.find(':');
            if (colon == std::string_view::npos) return {};
            const std::string_view kind = param.substr(colon + 1);
            if (kind == "bool") return {"false", "true"};
            if (kind == "int" || kind == "float" || kind == "string") return {};
            std::vector<std::string> members;
            // For "One|Two" `start` goes 0, 4, 8: the last member ends at the text's end, and
            // stepping past it stops the loop.
            for (std::size_t start = 0; start <= kind.size();) {
                const std::size_t bar = std::min(kind.find('|', start), kind.size());
                members.emplace_back(kind.substr(start, bar - start));
                start = bar + 1;
            }
            return members;
        }
        at = end + 1;
    }
}

}  // namespace

// At least one line is kept, so a limit of 0 still shows the newest. The subscribed callback holds
// `this`, which is why the destructor must unsubscribe.
DebugConsole::DebugConsole(DebugCommands& commands, std::size_t maxLines)
    : _commands(commands), _maxLines(std::max<std::size_t>(maxLines, 1)) {
    _subscription = ConsoleLog::MessageReceived().Subscribe(
        [this](const std::string& message, const std::string&, LogType type) { Add(LevelOf(type), message); });
}

DebugConsole::~DebugConsole() { ConsoleLog::MessageReceived().Unsubscribe(_subscription); }

DebugConsole::Level DebugConsole::LevelOf(LogType type) {
    switch (type) {
        case LogType::Log: return Level::Info;
        case LogType::Warning: return Level::Warning;
        case LogType::Error:
        case LogType::Assert:
        case LogType::Exception: return Level::Error;
    }
    return Level::Info;
}

void DebugConsole::Add(Level level, std::string_view text) {
    // One line break at the end does not make an extra empty line: "a\n" adds one line, "a\n\n"
    // adds "a" and an empty one.
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        _lines.push_back({level, std::string(text.substr(start, end - start))});
        // Trimming does not lower this count, so a viewer still notices new lines when the log
        // stays at its limit.
        ++_added;
        if (end >= text.size()) break;
        start = end + 1;
    }
    while (_lines.size() > _maxLines) _lines.pop_front();
}

void DebugConsole::Submit(std::string_view line) {
    while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
    // Even a blank line ends browsing and drops the draft.
    _historyAt = _history.size();
    _draft.clear();
    if (line.empty()) return;
    if (_history.empty() || _history.back() != line) _history.emplace_back(line);
    _historyAt = _history.size();

    // Echoed before it runs, so that the command's output follows it in the log.
    Add(Level::Input, "> " + std::string(line));
    try {
        // A registered "help" takes precedence over the built-in one, which answers only to the
        // bare word.
        if (line == HelpCommand && !_commands.Contains(HelpCommand)) {
            Add(Level::Info, _commands.HelpText());
        } else {
            _commands.Execute(line);
        }
    } catch (const std::exception& error) {
        Add(Level::Error, error.what());
    } catch (...) {
        Add(Level::Error, "the command failed with an error that is not an exception");
    }
}

DebugConsole::Completion DebugConsole::Complete(std::string_view line) const {
    // The word being typed starts after the last space; the words before it are taken as typed.
    std::size_t wordStart = line.size();
    while (wordStart > 0 && !IsSpace(line[wordStart - 1])) --wordStart;
    // Empty when the line ends in a space; every candidate then matches.
    const std::string_view word = line.substr(wordStart);
    Completion result{std::string(line), {}};
    if (word.find('"') != std::string_view::npos) return result;

    std::vector<std::string> before;
    try {
        before = DebugCommands::SplitLine(line.substr(0, wordStart));
    } catch (const DebugCommandException&) {
        return result;  // inside an open quote
    }

    std::vector<std::string> candidates;
    const std::vector<DebugCommandInfo> commands = _commands.Commands();
    if (before.empty()) {
        for (const DebugCommandInfo& command : commands) candidates.push_back(command.Name);
        if (!_commands.Contains(HelpCommand)) candidates.emplace_back(HelpCommand);
    } else {
        const auto command = std::find_if(commands.begin(), commands.end(),
                                          [&](const DebugCommandInfo& info) { return info.Name == before.front(); });
        if (command == commands.end()) return result;
        // `before` holds the command's name and its finished arguments: for "spawn Cat t" it has
        // two words, so parameter 1 is completed.
        candidates = ValuesOfParameter(command->Usage, before.size() - 1);
    }

    result.Candidates = Matching(candidates, word);
    if (result.Candidates.empty()) return result;
    result.Line = std::string(line.substr(0, wordStart));
    if (result.Candidates.size() == 1) {
        // The space after a sole match readies the line for the next word.
        result.Line += result.Candidates.front() + " ";
    } else {
        const std::string common = CommonPrefix(result.Candidates);
        // Candidates matched ignoring case may share less than the typed word: keep what was typed.
        result.Line += common.size() >= word.size() ? common : std::string(word);
    }
    return result;
}

std::string DebugConsole::PreviousInHistory(std::string_view current) {
    if (_historyAt == 0 || _history.empty()) return std::string(current);
    // The draft is saved only on leaving the new line, so stepping further back does not overwrite
    // it with a history entry.
    if (_historyAt == _history.size()) _draft = std::string(current);
    return _history[--_historyAt];
}

std::string DebugConsole::NextInHistory() {
    // Already past the newest entry: stays there and gives the draft again.
    if (_historyAt >= _history.size()) return _draft;
    ++_historyAt;
    return _historyAt == _history.size() ? _draft : _history[_historyAt];
}

}  // namespace engine::sdl
