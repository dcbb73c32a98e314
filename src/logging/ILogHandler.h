#pragma once

#include <string>

#include "logging/LogLevel.h"

namespace logging {

/// An output of the log manager (a file, a list in memory, the engine console).
class ILogHandler {
public:
    virtual ~ILogHandler() = default;
    /// Called when the handler is registered.
    virtual void Init() = 0;
    /// Called when the handler is unregistered.
    virtual void Uninit() = 0;
    /// Writes one message.
    virtual void Log(const std::string& tag, LogLevel logLevel, const std::string& message) = 0;
};

}  // namespace logging
