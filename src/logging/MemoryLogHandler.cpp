/*
 * Keeps a queue of recent records together with the running sum of their sizes, which `Log` raises
 * on append and lowers on removal.
 */
#include "logging/MemoryLogHandler.h"

#include <chrono>

#include "engine/core/MainThread.h"

namespace logging {

void MemoryLogHandler::Log(const std::string& tag, LogLevel logLevel, const std::string& message) {
    const auto now = engine::MainThread::CurrentClock().Now().Utc;
    const auto seconds = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count();
    _logRecords.emplace_back(seconds, tag, logLevel, message);
    const LogRecord record = _logRecords.back();  // a copy: the callback may log again
    // Added before the callback runs, so a nested `Log` trims against a sum that already includes
    // this record.
    _currentSize += record.Size;
    if (_onLogReceived) _onLogReceived(record);
    // With a budget of 100, sizes 40, 40 and 32 sum to 112; dropping the first leaves 72.
    while (_currentSize > _maxSize && !_logRecords.empty()) {
        _currentSize -= _logRecords.front().Size;
        _logRecords.pop_front();
    }
}

std::string MemoryLogHandler::GetFullLogTxt() const {
    std::string text;
    for (const auto& record : _logRecords) {
        text += record.ToString();
        text += '\n';
    }
    return text;
}

std::vector<std::uint8_t> MemoryLogHandler::GetFullLog() const {
    const std::string text = GetFullLogTxt();
    return {text.begin(), text.end()};
}

}  // namespace logging
