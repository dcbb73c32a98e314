/*
 * Builds log entries whose header pairs live in an array that copies share, while each copy keeps
 * its own count of the slots it uses. The public constructors all end in the private one, which
 * sets the array and the count together. Reads by key go through Find, which stops at the count;
 * Set overwrites a known key in place and otherwise appends, moving to a new array first when the
 * current one is absent, full or shared.
 */
#include "remotelog/LogEntry.h"

#include <algorithm>
#include <stdexcept>

namespace remotelog {

namespace {

// Folds the ASCII letters by hand, so the result does not depend on the locale and the bytes of
// multi-byte UTF-8 characters stay untouched.
char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

std::shared_ptr<LogParameters> Shared(LogParameters parameters) {
    return std::make_shared<LogParameters>(std::move(parameters));
}

}  // namespace

LogEntry::ParameterRef& LogEntry::ParameterRef::operator=(std::string value) {
    _entry.Set(_key, std::move(value));
    return *this;
}

LogEntry::ParameterRef::operator std::optional<std::string>() const {
    // The cast picks the const operator[], which looks the value up. The non-const one would
    // return another ParameterRef, whose conversion would land here again without end.
    return static_cast<const LogEntry&>(_entry)[_key];
}

LogEntry::LogEntry(std::string logBody) : LogEntry(std::nullopt, std::move(logBody), nullptr, 0) {}

LogEntry::LogEntry(std::string logBody, LogParameters parameters)
    : LogEntry(std::nullopt, std::move(logBody), std::move(parameters)) {}

LogEntry::LogEntry(std::string logBody, const std::map<std::string, std::string>& parameters)
    : LogEntry(std::nullopt, std::move(logBody), MakeParams(parameters)) {}

LogEntry::LogEntry(std::optional<std::string> logType, std::string logBody)
    : LogEntry(std::move(logType), std::move(logBody), nullptr, 0) {}

LogEntry::LogEntry(std::optional<std::string> logType, std::string logBody, LogParameters parameters)
    : LogEntry(std::move(logType), std::move(logBody), nullptr, static_cast<std::int32_t>(parameters.size())) {
    // The delegation above has already read the size for the count, so the vector can be moved
    // away here.
    _parameters = Shared(std::move(parameters));
}

LogEntry::LogEntry(std::optional<std::string> logType, std::string logBody,
                   const std::map<std::string, std::string>& parameters)
    : LogEntry(std::move(logType), std::move(logBody), MakeParams(parameters)) {}

LogEntry::LogEntry(std::optional<std::string> logType, std::string logBody, std::shared_ptr<LogParameters> parameters,
                   std::int32_t count)
    : Type(std::move(logType)), Body(std::move(logBody)), _parameters(std::move(parameters)), _count(count) {}

LogParameters LogEntry::MakeParams(const std::map<std::string, std::string>& parameters) {
    return LogParameters(parameters.begin(), parameters.end());
}

LogParameter* LogEntry::Find(std::string_view key) const {
    if (!_parameters) return nullptr;
    // Bounded by the count and not by the array's size: the slots after it are spare or hold pairs
    // added through another copy.
    for (std::int32_t i = 0; i < _count; ++i) {
        LogParameter& pair = (*_parameters)[static_cast<std::size_t>(i)];
        if (EqualsIgnoringCase(pair.first, key)) return &pair;
    }
    return nullptr;
}

std::optional<std::string> LogEntry::operator[](std::string_view key) const {
    if (const LogParameter* pair = Find(key)) return pair->second;
    return std::nullopt;
}

void LogEntry::Set(std::string_view key, std::string value) {
    if (LogParameter* pair = Find(key)) {
        pair->second = std::move(value);
        return;
    }
    const auto count = static_cast<std::size_t>(_count);
    // A slot past this entry's count may hold a pair another copy added: a shared array is never
    // written past the count, it is replaced like a full one.
    if (!_parameters || count >= _parameters->size() || _parameters.use_count() > 1) {
        // Room for the new pair and three more: an entry built with 3 pairs has a full array, and
        // its fourth pair moves it to one of 7 slots. Other copies keep the old array, so later
        // value changes are no longer shared with them.
        auto grown = std::make_shared<LogParameters>(count + 4);
        if (_parameters) std::copy(_parameters->begin(), _parameters->begin() + _count, grown->begin());
        _parameters = std::move(grown);
    }
    (*_parameters)[count] = LogParameter(std::string(key), std::move(value));
    // Raised last, so an allocation that throws before this leaves the entry with its old pairs.
    ++_count;
}

const LogParameter& LogEntry::At(std::int32_t index) const {
    if (index < 0 || index >= _count) throw std::out_of_range("index " + std::to_string(index) + " is out of range");
    return (*_parameters)[static_cast<std::size_t>(index)];
}

}  // namespace remotelog
