#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "logging/ILogHandler.h"
#include "logging/LogRecord.h"

namespace logging {

/// Gives the records a handler keeps and tells of each new one.
class ILogRecordsProvider {
public:
    virtual ~ILogRecordsProvider() = default;
    /// The kept records, oldest first.
    virtual const std::deque<LogRecord>& LogRecords() const = 0;
    /// Called with every new record (when set).
    virtual std::function<void(const LogRecord&)>& OnLogReceived() = 0;
};

/// Keeps the latest records in memory within a budget of estimated bytes (`LogRecord::Size`),
/// dropping the oldest first.
class MemoryLogHandler : public ILogHandler, public ILogRecordsProvider {
public:
    explicit MemoryLogHandler(std::int32_t maxSize) : _maxSize(maxSize) {}

    void Init() override {}
    void Uninit() override {}

    /// Appends a record of the current time, tells `OnLogReceived`, then drops the oldest records
    /// while the sum of sizes exceeds the budget (a record larger than it goes at once).
    void Log(const std::string& tag, LogLevel logLevel, const std::string& message) override;

    const std::deque<LogRecord>& LogRecords() const override { return _logRecords; }
    std::function<void(const LogRecord&)>& OnLogReceived() override { return _onLogReceived; }

    /// The sum of `Size` of the kept records.
    std::int64_t CurrentSize() const noexcept { return _currentSize; }

    /// Every record's log line followed by one more line feed, oldest first ("" when none).
    std::string GetFullLogTxt() const;

    /// `GetFullLogTxt` as UTF-8 bytes.
    std::vector<std::uint8_t> GetFullLog() const;

private:
    std::int32_t _maxSize;
    std::int64_t _currentSize = 0;
    std::deque<LogRecord> _logRecords;
    std::function<void(const LogRecord&)> _onLogReceived;
};

}  // namespace logging
