#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "logging/ILogHandler.h"
#include "logging/Log.h"

namespace logging {

/// The process-wide log: every message passes the optional filter, then reaches every registered
/// handler in registration order. Main thread only.
class LogManager {
public:
    /// The single manager, created on first use.
    static LogManager& Instance();

    /// The filter asked first; absent by default.
    std::shared_ptr<ILogResponsible> LogResponsible;

    /// Initialises and appends `handler`; a handler already registered (or an absent one) is ignored.
    void RegisterLogHandler(const std::shared_ptr<ILogHandler>& handler);

    /// Uninitialises and removes `handler` when it is registered.
    void UnregisterLogHandler(const std::shared_ptr<ILogHandler>& handler);

    /// Uninitialises and removes every handler, first registered first.
    void UregisterAll();

    /// The first registered handler of type `THandler`, or null.
    template <class THandler>
    std::shared_ptr<THandler> GetHandler() const {
        for (const auto& handler : _logHandlers) {
            if (auto typed = std::dynamic_pointer_cast<THandler>(handler)) return typed;
        }
        return nullptr;
    }

    /// How many registered handlers are of type `THandler`.
    template <class THandler>
    std::size_t GetHandlerCount() const {
        std::size_t count = 0;
        for (const auto& handler : _logHandlers) count += dynamic_cast<THandler*>(handler.get()) != nullptr;
        return count;
    }

    /// Passes the message through the filter (when set; its `DoLog` is not consulted) and then to
    /// every handler in order. An error from a handler stops the loop and reaches the caller. A
    /// handler registered or removed meanwhile takes effect from the next message.
    void Log(const std::string& tag, LogLevel logLevel, const std::string& message);

private:
    LogManager();

    std::vector<std::shared_ptr<ILogHandler>> _logHandlers;
};

}  // namespace logging
