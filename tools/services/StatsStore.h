#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/StatsBody.h"

struct sqlite3;

namespace services {

/// One statistics event as the statistics service keeps it.
struct StoredEvent {
    /// The store's number for it, growing with every event in the order received.
    std::int64_t id = 0;
    /// The members "type", "project" and "uid" as text ("" when absent).
    std::string type;
    std::string project;
    std::string uid;
    /// Every member as sent, in order, as one compact JSON object.
    std::string parameters;
    /// When the service received it, in milliseconds since the Unix epoch.
    std::int64_t receivedMs = 0;
};

/// Which stored events to list; an absent value does not filter.
struct EventFilter {
    std::optional<std::string> project;
    std::optional<std::string> type;
    std::optional<std::string> uid;
    /// Only events received at or after this time (Unix milliseconds).
    std::optional<std::int64_t> sinceMs;
    /// At most this many events, the newest.
    int limit = 100;
};

/// Which events the figures count; an absent value does not filter.
struct StatsFilter {
    std::optional<std::string> project;
    /// Only events received at or after this time (Unix milliseconds).
    std::optional<std::int64_t> sinceMs;
};

/// The sessions of one user.
struct UserSessions {
    std::string uid;
    /// The "session_start" events.
    std::int64_t sessionStarts = 0;
    /// The "session_id" of the user's latest "session_start", none without one.
    std::optional<std::int64_t> lastSessionId;
    /// The "session_end" events.
    std::int64_t sessionEnds = 0;
    /// The sum of "session_duration" over them, in seconds.
    std::int64_t totalSessionDuration = 0;
};

/// The spread of the "fps" values of "fps_count" events (nearest-rank percentiles).
struct FpsFigures {
    std::int64_t count = 0;
    /// None when there are no values.
    std::optional<std::int64_t> min, max, p50, p90, p99;
};

/// One frame rate reported, for the chart.
struct FpsSample {
    std::int64_t receivedMs = 0;
    std::int64_t fps = 0;
};

/// The figures of `GET /stats`.
struct StatsSummary {
    std::int64_t total = 0;
    /// Event counts by type, by type name.
    std::vector<std::pair<std::string, std::int64_t>> byType;
    /// Event counts by the UTC day they were received ("2026-12-24"), oldest first.
    std::vector<std::pair<std::string, std::int64_t>> byDay;
    /// Every user with a session event, by uid.
    std::vector<UserSessions> sessions;
    FpsFigures fps;
};

/// The statistics events in an SQLite file (created with its folder when missing). Every
/// statement is prepared with bound values. Thread-safe.
class StatsStore {
public:
    /// The file's name inside a data folder.
    static constexpr const char* FileName = "stats.sqlite3";

    /// Opens or creates `<dataDir>/stats.sqlite3`; a folder or file that cannot be made or opened
    /// raises `ServiceError`.
    explicit StatsStore(const std::filesystem::path& dataDir);
    /// Closes the file.
    ~StatsStore();
    StatsStore(const StatsStore&) = delete;
    StatsStore& operator=(const StatsStore&) = delete;

    /// Stores `events` in order, all or none, as received at `receivedMs`; a write failure raises
    /// `ServiceError`.
    void Add(const std::vector<ParsedEvent>& events, std::int64_t receivedMs);
    /// The events that match `filter`, newest first.
    std::vector<StoredEvent> Find(const EventFilter& filter) const;
    /// The figures over the events that match `filter`.
    StatsSummary Summarize(const StatsFilter& filter) const;
    /// The frame rates of the latest `limit` "fps_count" events that match `filter`, oldest first.
    std::vector<FpsSample> LatestFps(const StatsFilter& filter, int limit) const;
    /// The database file.
    const std::filesystem::path& File() const noexcept { return _file; }

private:
    std::filesystem::path _file;
    mutable std::mutex _mutex;
    sqlite3* _database = nullptr;
};

}  // namespace services
