#pragma once

#include <string>

#include "logging/LogLevel.h"

namespace logging {

/// What a filter makes of one log call: whether to log and with which tag, level and message.
struct Log {
    bool DoLog = false;
    std::string Tag;
    logging::LogLevel LogLevel = logging::LogLevel::Undefined;
    std::string Message;

    /// (false, "", Undefined, "").
    static Log None() { return {}; }

    friend bool operator==(const Log&, const Log&) = default;
};

/// A filter that every message of the log manager passes through before the handlers.
class ILogResponsible {
public:
    virtual ~ILogResponsible() = default;
    /// The tag, level and message the handlers get instead of these.
    virtual logging::Log Log(const std::string& tag, LogLevel logLevel, const std::string& message) = 0;
};

/// The filter that changes nothing: (false, tag, level, message).
class DefaultLogResponsible : public ILogResponsible {
public:
    logging::Log Log(const std::string& tag, LogLevel logLevel, const std::string& message) override {
        return {false, tag, logLevel, message};
    }
};

}  // namespace logging
