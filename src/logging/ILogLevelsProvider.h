#pragma once

#include <string>
#include <vector>

#include "logging/LogLevel.h"

namespace logging {

/// A store of log levels by tag that can be written out and read back (for example to keep a
/// developer's chosen levels between runs).
class ILogLevelsProvider {
public:
    virtual ~ILogLevelsProvider() = default;

    /// The levels as bytes.
    virtual std::vector<unsigned char> GetData() const = 0;
    /// Replaces the levels with those `data` holds.
    virtual void SetData(const std::vector<unsigned char>& data) = 0;
    /// Whether `tag` has a level of its own.
    virtual bool HasLogLevel(const std::string& tag) const = 0;
    /// The level of `tag`.
    virtual LogLevel GetLogLevel(const std::string& tag) const = 0;
    /// Gives `tag` the level `level` (added or replaced).
    virtual void SetLogLevel(const std::string& tag, LogLevel level) = 0;
    /// The tags that have a level, in order.
    virtual std::vector<std::string> GetTags() const = 0;
    /// One line per tag and its level.
    virtual std::string ToString() const = 0;
};

}  // namespace logging
