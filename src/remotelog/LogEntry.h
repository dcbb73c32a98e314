#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace remotelog {

/// One extra (key, value) entry of a log's header.
using LogParameter = std::pair<std::string, std::string>;
/// Extra header entries, in order.
using LogParameters = std::vector<LogParameter>;

/// One log for the remote log service: an optional type, the text and extra header pairs. Copies
/// share the pair array, so a value replaced through one copy is seen by the others; a pair added
/// through one copy is never seen by, and never overwrites the pairs of, another.
class LogEntry {
public:
    /// Reads and writes the value of a key (`entry["build"] = "1.2"`).
    class ParameterRef {
    public:
        /// Replaces the value of the first pair with the key (ignoring case), or adds a pair.
        ParameterRef& operator=(std::string value);
        /// The value of the first pair with the key (ignoring case); none when there is none.
        operator std::optional<std::string>() const;
        /// Compares the value read with `value`.
        friend bool operator==(const ParameterRef& ref, const std::optional<std::string>& value) {
            return static_cast<std::optional<std::string>>(ref) == value;
        }

    private:
        friend class LogEntry;
        ParameterRef(LogEntry& entry, std::string_view key) : _entry(entry), _key(key) {}
        LogEntry& _entry;
        std::string_view _key;
    };

    /// An entry of no type and no pairs.
    explicit LogEntry(std::string logBody);
    /// An entry of no type with `parameters` (used as they are; all count).
    LogEntry(std::string logBody, LogParameters parameters);
    /// An entry of no type with the pairs of `parameters`, in the map's order.
    LogEntry(std::string logBody, const std::map<std::string, std::string>& parameters);
    /// An entry of a type (none when absent) and no pairs.
    LogEntry(std::optional<std::string> logType, std::string logBody);
    /// An entry of a type with `parameters` (used as they are; all count).
    LogEntry(std::optional<std::string> logType, std::string logBody, LogParameters parameters);
    /// An entry of a type with the pairs of `parameters`, in the map's order.
    LogEntry(std::optional<std::string> logType, std::string logBody,
             const std::map<std::string, std::string>& parameters);

    /// The log type, sent as the query value "type"; none when absent.
    std::optional<std::string> Type;
    /// The log text.
    std::string Body;

    /// The number of pairs in use.
    std::int32_t ParametersCount() const noexcept { return _count; }

    /// The value of the first pair whose key equals `key` ignoring (ASCII) case; none when there
    /// is none.
    std::optional<std::string> operator[](std::string_view key) const;
    /// The value of `key`, for reading or writing.
    ParameterRef operator[](std::string_view key) { return ParameterRef(*this, key); }
    /// Replaces the value of the first pair whose key equals `key` ignoring case, or adds the pair
    /// (the array grows to the count + 4 slots when it is absent or full).
    void Set(std::string_view key, std::string value);
    /// The pair at `index` (0 to `ParametersCount()` - 1); another index raises
    /// `std::out_of_range`.
    const LogParameter& At(std::int32_t index) const;

    /// The pairs in use, in order.
    const LogParameter* begin() const noexcept { return _parameters ? _parameters->data() : nullptr; }
    const LogParameter* end() const noexcept { return begin() + _count; }

    /// The pairs of `parameters` as an array, in the map's order.
    static LogParameters MakeParams(const std::map<std::string, std::string>& parameters);

private:
    LogEntry(std::optional<std::string> logType, std::string logBody, std::shared_ptr<LogParameters> parameters,
             std::int32_t count);

    LogParameter* Find(std::string_view key) const;

    std::shared_ptr<LogParameters> _parameters;
    std::int32_t _count = 0;
};

}  // namespace remotelog
