/*
 * Holds a sorted map from tag to log level and converts it to and from JSON bytes. `GetData` and
 * `SetData` are the two directions, and both wrap whatever goes wrong in a
 * `SerializationException` with the cause nested inside. The lookups work on the same map.
 */
#include "logging/SerializableLogLevelsProvider.h"

#include <fmt/format.h>

#include <exception>
#include <nlohmann/json.hpp>

namespace logging {

std::vector<unsigned char> SerializableLogLevelsProvider::GetData() const {
    try {
        nlohmann::json document = nlohmann::json::object();
        for (const auto& [tag, level] : _levels) document[tag] = static_cast<int>(level);
        const std::string text = document.dump(2);  // raises on a tag that is not UTF-8
        return std::vector<unsigned char>(text.begin(), text.end());
    } catch (...) {
        std::throw_with_nested(SerializationException("Serialization failed"));
    }
}

void SerializableLogLevelsProvider::SetData(const std::vector<unsigned char>& data) {
    // Filled separately and moved into `_levels` only at the end, so failing data leaves the
    // current levels untouched.
    std::map<std::string, LogLevel> levels;
    try {
        // Empty data is mapped to JSON null here because `parse` raises on empty input.
        const nlohmann::json document =
            data.empty() ? nlohmann::json() : nlohmann::json::parse(data.begin(), data.end());
        if (!document.is_null()) {
            if (!document.is_object()) throw std::invalid_argument("the levels are no object of tags");
            for (const auto& [tag, value] : document.items()) {
                if (!value.is_number_integer())
                    throw std::invalid_argument("the level of '" + tag + "' is no whole number");
                levels[tag] = static_cast<LogLevel>(value.get<int>());
            }
        }
    } catch (...) {
        // Also wraps the `invalid_argument` errors thrown above, so callers need to catch only one
        // type.
        std::throw_with_nested(SerializationException("Deserialization failed"));
    }
    _levels = std::move(levels);
}

// Tells a tag stored at `Info` from one without an entry; `GetLogLevel` returns `Info` for both.
bool SerializableLogLevelsProvider::HasLogLevel(const std::string& tag) const { return _levels.contains(tag); }

LogLevel SerializableLogLevelsProvider::GetLogLevel(const std::string& tag) const {
    const auto found = _levels.find(tag);
    return found == _levels.end() ? LogLevel::Info : found->second;
}

void SerializableLogLevelsProvider::SetLogLevel(const std::string& tag, LogLevel level) { _levels[tag] = level; }

std::vector<std::string> SerializableLogLevelsProvider::GetTags() const {
    std::vector<std::string> tags;
    tags.reserve(_levels.size());
    for (const auto& entry : _levels) tags.push_back(entry.first);
    return tags;
}

std::string SerializableLogLevelsProvider::ToString() const {
    std::string text;
    for (const auto& [tag, level] : _levels)
        text += fmt::format("TAG: {:>30}, LEVEL: {:>10}\n", tag, LogLevelName(level));
    return text;
}

}  // namespace logging
