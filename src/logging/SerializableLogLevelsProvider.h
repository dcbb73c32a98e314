#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "logging/ILogLevelsProvider.h"

namespace logging {

/// A failed encoding or decoding of logging data ("Serialization failed", "Deserialization
/// failed"); the error that caused it is nested in it (`std::rethrow_if_nested`).
class SerializationException : public std::runtime_error {
public:
    explicit SerializationException(const std::string& message) : std::runtime_error(message) {}
};

/// Log levels by tag, kept as indented JSON in UTF-8: an object of tag to level number, such as
/// {"www►": 3}. A tag without a level of its own is at `Info`.
class SerializableLogLevelsProvider final : public ILogLevelsProvider {
public:
    /// The levels as indented JSON; `SerializationException` ("Serialization failed") when they
    /// cannot be written (a tag that is not valid UTF-8).
    std::vector<unsigned char> GetData() const override;
    /// Replaces the levels with the object `data` holds (no levels when `data` is empty or JSON
    /// null); `SerializationException` ("Deserialization failed") when `data` is not such an
    /// object of whole numbers.
    void SetData(const std::vector<unsigned char>& data) override;
    bool HasLogLevel(const std::string& tag) const override;
    /// The stored level, `Info` when `tag` has none.
    LogLevel GetLogLevel(const std::string& tag) const override;
    void SetLogLevel(const std::string& tag, LogLevel level) override;
    /// The tags in their sorted order.
    std::vector<std::string> GetTags() const override;
    /// "TAG: <tag right-aligned in 30>, LEVEL: <level name right-aligned in 10>\n" per tag.
    std::string ToString() const override;

private:
    std::map<std::string, LogLevel> _levels;
};

}  // namespace logging
