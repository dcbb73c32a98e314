#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "engine/core/Clock.h"
#include "util/Event.h"

namespace engine {

/// Kinds of console lines.
enum class LogType { Error, Assert, Warning, Log, Exception };

/// The engine's console log: information, warning, error, failed-assertion and exception lines,
/// echoed to standard error with the time of the engine clock and handed to every subscriber of
/// `MessageReceived`.
///
/// Error, assert and exception lines carry the stack of the code that logged them; information
/// and warning lines carry none. A subscriber may log from inside its callback: that line goes
/// to standard error only and is not handed to subscribers again. An error escaping a subscriber
/// is written to standard error and goes no further. Main thread only.
class ConsoleLog {
public:
    /// Subscribers get (message, stack trace or empty, type).
    using MessageEvent = util::Event<const std::string&, const std::string&, LogType>;

    /// At most this many frames are kept in a stack trace.
    static constexpr int MaxStackFrames = 8;

    /// Logs an information line.
    static void Info(std::string_view message);

    /// Logs a warning line.
    static void Warning(std::string_view message);

    /// Logs an error line together with the stack of the caller.
    static void Error(std::string_view message);

    /// Logs a failed assertion (`message` says which condition failed) with the caller's stack.
    static void Assert(std::string_view message);

    /// Logs an error object with the stack of the caller (not of the throw); `context` (if any)
    /// is put before its message.
    static void Exception(const std::exception_ptr& error, std::string_view context = {});

    /// The event every logged line is handed to, on the thread that logs.
    static MessageEvent& MessageReceived();

    /// Whether lines are echoed to standard error (on by default).
    static void SetEcho(bool echo) noexcept;

    /// The stack of the calling thread, one frame a line (at most `MaxStackFrames`), starting at
    /// the function that calls this one with `skipFrames` more frames left out. C++ names are
    /// demangled; frames without a symbol show their module and offset.
    static std::string StackTrace(int skipFrames = 0);

    /// A time as it starts an echoed line: `HH:MM:SS.mmm` of its local time.
    static std::string FormatTime(const LocalDateTime& time);

private:
    static void Write(LogType type, std::string_view message, const std::string& stackTrace);
    static bool WantsStackTrace() noexcept;
};

}  // namespace engine
