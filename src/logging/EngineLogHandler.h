#pragma once

#include <string>

#include "engine/core/ConsoleLog.h"
#include "logging/ILogHandler.h"

namespace logging {

/// Mirrors the engine console both ways: the console's lines reach the log manager (as
/// `EngineLogger`, tag "Engine"), and what the manager logs is written to the console as
/// "[level] [tag]: message". Neither comes back to where it came from.
class EngineLogHandler : public ILogHandler {
public:
    /// Console lines of `stacktraceLogLevel` and above get their stack trace appended.
    explicit EngineLogHandler(LogLevel stacktraceLogLevel = LogLevel::Error);
    ~EngineLogHandler() override;
    EngineLogHandler(const EngineLogHandler&) = delete;
    EngineLogHandler& operator=(const EngineLogHandler&) = delete;

    /// Listens to the console.
    void Init() override;
    /// Stops listening.
    void Uninit() override;
    /// Writes to the console: a plain line for Undefined, Debug and Info, a warning for Warning,
    /// an error for Error and Exception; a message that just came from the console is skipped.
    void Log(const std::string& tag, LogLevel logLevel, const std::string& message) override;

    /// The console type a level is written as.
    static engine::LogType LevelToType(LogLevel level) noexcept;
    /// The level of a console line's type.
    static LogLevel TypeToLevel(engine::LogType type) noexcept;

protected:
    /// One console line: logged through `EngineLogger` with its level.
    void HandleEngineLog(const std::string& logString, const std::string& stackTrace, engine::LogType type);

private:
    void Subscribe();
    void Unsubscribe();

    std::string _lastEngineLog;
    LogLevel _stacktraceLogLevel;
    engine::ConsoleLog::MessageEvent::SubscriptionId _subscription = 0;
};

}  // namespace logging
