#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ConsoleLog.h"

namespace engine {
class DebugCommands;
}

namespace engine::sdl {

/// What the debug console window shows and does, without drawing it: the console log's lines
/// from the moment it exists (bounded), an input line that runs debug commands, its history and
/// its completion.
class DebugConsole {
public:
    /// How a line is shown.
    enum class Level {
        /// An information line (white).
        Info,
        /// A warning (yellow).
        Warning,
        /// An error, a failed assertion, an exception or a command that failed (red).
        Error,
        /// A command line as typed (grey).
        Input,
    };
    /// One line of the log.
    struct Line {
        Level What;
        std::string Text;
    };
    /// What completing an input line gives.
    struct Completion {
        /// The line with the word at its end completed as far as the candidates agree.
        std::string Line;
        /// Every candidate for that word, sorted (empty when none fits).
        std::vector<std::string> Candidates;
    };

    /// Lines kept by default: older ones are dropped first.
    static constexpr std::size_t DefaultMaxLines = 500;

    /// A console on `commands` that captures the console log until destroyed.
    explicit DebugConsole(DebugCommands& commands, std::size_t maxLines = DefaultMaxLines);
    ~DebugConsole();
    DebugConsole(const DebugConsole&) = delete;
    DebugConsole& operator=(const DebugConsole&) = delete;

    /// The lines, oldest first; a logged message of several lines gives one line each.
    const std::deque<Line>& Lines() const noexcept { return _lines; }
    /// Counts every line ever added (the window scrolls down when it grows).
    std::size_t Added() const noexcept { return _added; }
    /// Adds a line (split at line breaks).
    void Add(Level level, std::string_view text);
    /// Forgets every line.
    void ClearLines() { _lines.clear(); }

    /// Runs a command line: echoes it, keeps it in the history and runs it. "help" lists the
    /// commands when no command of that name is registered. A line that does not parse or a
    /// command that fails is shown as an error line; nothing is thrown. Blank lines do nothing.
    void Submit(std::string_view line);

    /// Completes the word at the end of `line`: a command name for the first word, else a member
    /// of the command's parameter at that position (enumerations and booleans). Prefixes match
    /// exactly first, else ignoring case.
    Completion Complete(std::string_view line) const;

    /// The older history entry to show in the input line instead of `current` (kept as the draft
    /// that `NextInHistory` comes back to); `current` itself when there is none older.
    std::string PreviousInHistory(std::string_view current);
    /// The newer history entry, or the draft after the newest one.
    std::string NextInHistory();
    /// The submitted lines, oldest first (a line repeating the one before is kept once).
    const std::vector<std::string>& History() const noexcept { return _history; }

    /// The level a console-log line of `type` is shown with.
    static Level LevelOf(LogType type);

private:
    DebugCommands& _commands;
    std::size_t _maxLines;
    std::deque<Line> _lines;
    std::size_t _added = 0;
    std::vector<std::string> _history;
    /// Position in the history while browsing it; `_history.size()` when editing a new line.
    std::size_t _historyAt = 0;
    std::string _draft;
    ConsoleLog::MessageEvent::SubscriptionId _subscription = 0;
};

}  // namespace engine::sdl
