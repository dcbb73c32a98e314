#include "logging/LogManager.h"

#include <algorithm>

#include "engine/core/ConsoleLog.h"

namespace logging {

// The console's event is made first so that it outlives the manager and the handlers that
// listen to it.
LogManager::LogManager() { engine::ConsoleLog::MessageReceived(); }

LogManager& LogManager::Instance() {
    static LogManager instance;
    return instance;
}

void LogManager::RegisterLogHandler(const std::shared_ptr<ILogHandler>& handler) {
    if (!handler || std::find(_logHandlers.begin(), _logHandlers.end(), handler) != _logHandlers.end()) return;
    handler->Init();
    _logHandlers.push_back(handler);
}

void LogManager::UnregisterLogHandler(const std::shared_ptr<ILogHandler>& handler) {
    const auto found = std::find(_logHandlers.begin(), _logHandlers.end(), handler);
    if (found == _logHandlers.end()) return;
    handler->Uninit();
    _logHandlers.erase(std::find(_logHandlers.begin(), _logHandlers.end(), handler));
}

void LogManager::UregisterAll() {
    while (!_logHandlers.empty()) {
        const std::shared_ptr<ILogHandler> first = _logHandlers.front();
        first->Uninit();
        std::erase(_logHandlers, first);
    }
}

void LogManager::Log(const std::string& tag, LogLevel logLevel, const std::string& message) {
    logging::Log entry{true, tag, logLevel, message};
    if (LogResponsible) entry = LogResponsible->Log(tag, logLevel, message);
    // A copy: a handler may register or remove handlers (or log again) while it writes.
    const auto handlers = _logHandlers;
    for (const auto& handler : handlers) handler->Log(entry.Tag, entry.LogLevel, entry.Message);
}

}  // namespace logging
