/*
 * Passes messages between the engine console and the log manager without letting them circle. A
 * console line arrives through the subscription, gets a level and perhaps its stack trace, and
 * goes on through EngineLogger; when the same text comes back to Log, it is recognised by the
 * remembered copy and dropped. In the other direction, Log takes the handler off the console event
 * while it writes. The subscription id and the last forwarded text are the state both directions
 * share.
 */
#include "logging/EngineLogHandler.h"

#include <fmt/format.h>

#include "logging/EngineLogger.h"

namespace logging {

EngineLogHandler::EngineLogHandler(LogLevel stacktraceLogLevel) : _stacktraceLogLevel(stacktraceLogLevel) {}

// The subscribed lambda holds a bare `this`, so it must be gone before the object is.
EngineLogHandler::~EngineLogHandler() { Unsubscribe(); }

void EngineLogHandler::Init() { Subscribe(); }

void EngineLogHandler::Uninit() { Unsubscribe(); }

void EngineLogHandler::Subscribe() {
    // An id of 0 stands for not subscribed; without this test a second Init would overwrite the
    // first id and leave that subscription impossible to remove.
    if (_subscription != 0) return;
    _subscription = engine::ConsoleLog::MessageReceived().Subscribe(
        [this](const std::string& logString, const std::string& stackTrace, engine::LogType type) {
            HandleEngineLog(logString, stackTrace, type);
        });
}

void EngineLogHandler::Unsubscribe() {
    if (_subscription == 0) return;
    engine::ConsoleLog::MessageReceived().Unsubscribe(_subscription);
    _subscription = 0;
}

void EngineLogHandler::HandleEngineLog(const std::string& logString, const std::string& stackTrace,
                                       engine::LogType type) {
    const LogLevel level = TypeToLevel(type);
    std::string text = logString;
    // Levels compare by number: with the threshold at Error (4), Error and Exception (5) get the
    // trace and Warning (3) does not.
    if (static_cast<int>(level) >= static_cast<int>(_stacktraceLogLevel)) text += "\n" + stackTrace;
    // Stored before forwarding, and with the trace included, because Log may receive exactly this
    // text before the call below returns.
    _lastEngineLog = text;
    EngineLogger::Log(level, text);
}

void EngineLogHandler::Log(const std::string& tag, LogLevel logLevel, const std::string& message) {
    if (message == _lastEngineLog) {
        // Forgotten after one match, so the same text logged later by someone else is written.
        _lastEngineLog.clear();
        return;
    }
    const std::string line = fmt::format("[{}] [{}]: {}", LogLevelName(logLevel), tag, message);
    // Off the console while writing to it, so the line does not come back.
    const bool listening = _subscription != 0;
    Unsubscribe();
    try {
        switch (LevelToType(logLevel)) {
            case engine::LogType::Warning: engine::ConsoleLog::Warning(line); break;
            case engine::LogType::Error:
            case engine::LogType::Exception: engine::ConsoleLog::Error(line); break;
            default: engine::ConsoleLog::Info(line); break;
        }
    } catch (...) {
        // Restored on failure too, but only if it was listening before, so a handler that was
        // never initialised stays off the console.
        if (listening) Subscribe();
        throw;
    }
    if (listening) Subscribe();
}

engine::LogType EngineLogHandler::LevelToType(LogLevel level) noexcept {
    switch (level) {
        case LogLevel::Warning: return engine::LogType::Warning;
        case LogLevel::Error: return engine::LogType::Error;
        case LogLevel::Exception: return engine::LogType::Exception;
        default: return engine::LogType::Log;
    }
}

// Not the inverse of LevelToType: Info is written as Log, and a Log line is read as Debug.
LogLevel EngineLogHandler::TypeToLevel(engine::LogType type) noexcept {
    switch (type) {
        case engine::LogType::Error:
        case engine::LogType::Assert: return LogLevel::Error;
        case engine::LogType::Warning: return LogLevel::Warning;
        case engine::LogType::Log: return LogLevel::Debug;
        case engine::LogType::Exception: return LogLevel::Exception;
    }
    return LogLevel::Undefined;
}

}  // namespace logging
