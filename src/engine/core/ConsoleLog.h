#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "util/Event.h"

namespace engine {

/// Kinds of console lines.
enum class LogType { Error, Assert, Warning, Log, Exception };

/// The engine's console log: information, warning, error and exception lines, echoed to
/// standard error and handed to every subscriber of `MessageReceived`.
class ConsoleLog {
public:
    /// Subscribers get (message, stack trace or empty, type).
    using MessageEvent = util::Event<const std::string&, const std::string&, LogType>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    /// Logs an error object; `context` (if any) is put before its message.
    static void Exception(const std::exception_ptr& error, std::string_view context = {});

    static MessageEvent& MessageReceived();

    /// Whether lines are echoed to standard error (on by default).
    static void SetEcho(bool echo) noexcept;

private:
    static void Write(LogType type, const std::string& message);
};

}  // namespace engine
