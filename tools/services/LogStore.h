#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/LogBody.h"

struct sqlite3;

namespace services {

/// One remote log message as the log service keeps it.
struct StoredLog {
    /// The store's number for it, growing with every message (0 before it is stored).
    std::int64_t id = 0;
    /// The query values "project", "type", "uid" and "version" ("" when absent).
    std::string project;
    std::string type;
    std::string uid;
    std::string version;
    /// The header pairs of the body, in order.
    LogHeader header;
    /// The log text.
    std::string text;
    /// When the service received it, in milliseconds since the Unix epoch.
    std::int64_t receivedMs = 0;
};

/// Which stored messages to list; an absent value does not filter.
struct LogFilter {
    std::optional<std::string> project;
    std::optional<std::string> type;
    std::optional<std::string> uid;
    /// Only messages received at or after this time (Unix milliseconds).
    std::optional<std::int64_t> sinceMs;
    /// At most this many messages, the newest.
    int limit = 100;
};

/// The remote log messages in an SQLite file (created with its folder when missing). Every
/// statement is prepared with bound values. Thread-safe.
class LogStore {
public:
    /// The file's name inside a data folder.
    static constexpr const char* FileName = "logs.sqlite3";

    /// Opens or creates `<dataDir>/logs.sqlite3`; a folder or file that cannot be made or opened
    /// raises `ServiceError`.
    explicit LogStore(const std::filesystem::path& dataDir);
    /// Closes the file.
    ~LogStore();
    LogStore(const LogStore&) = delete;
    LogStore& operator=(const LogStore&) = delete;

    /// Stores `log` (its id is ignored) and returns the id it got; a write failure raises
    /// `ServiceError`.
    std::int64_t Add(const StoredLog& log);
    /// The messages that match `filter`, newest first.
    std::vector<StoredLog> Find(const LogFilter& filter) const;
    /// The database file.
    const std::filesystem::path& File() const noexcept { return _file; }

private:
    std::filesystem::path _file;
    mutable std::mutex _mutex;
    sqlite3* _database = nullptr;
};

}  // namespace services
