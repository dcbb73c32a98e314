/*
 * Keeps statistics events as rows of one SQLite table and works out the figures from those rows
 * when asked. A write puts a whole message in one transaction, while the reads run fixed SQL with
 * bound filters. Type, project and uid have columns of their own; session ids, durations and frame
 * rates are read from the JSON in the parameters column at query time. All reads and writes share
 * one connection, so each holds the store's mutex from its first statement to its last.
 */
#include "services/StatsStore.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <system_error>

#include "services/ServiceErrors.h"
#include "services/SqliteStatement.h"

namespace services {

namespace {

// AUTOINCREMENT never reuses an id, so a greater id means a later insert; the newest-first queries
// rely on that. IF NOT EXISTS leaves an existing table as it is, so a column added here would not
// reach a file that already has the table.
constexpr const char* Schema =
    "CREATE TABLE IF NOT EXISTS events ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " type TEXT NOT NULL, project TEXT NOT NULL, uid TEXT NOT NULL,"
    " parameters TEXT NOT NULL, received INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS events_by_type ON events (type, received)";

// As the log store: readers go on while a message is written, and a message costs one sync.

constexpr const char* InsertSql =
    "INSERT INTO events (type, project, uid, parameters, received) VALUES (?1, ?2, ?3, ?4, ?5)";

// A filter value bound as NULL does not filter.
constexpr const char* SelectSql =
    "SELECT id, type, project, uid, parameters, received FROM events"
    " WHERE (?1 IS NULL OR project = ?1) AND (?2 IS NULL OR type = ?2) AND (?3 IS NULL OR uid = ?3)"
    " AND (?4 IS NULL OR received >= ?4) ORDER BY id DESC LIMIT ?5";

// Every figure below takes ?1 as the project and ?2 as the earliest time received.
#define STATS_FILTER "(?1 IS NULL OR project = ?1) AND (?2 IS NULL OR received >= ?2)"

constexpr const char* ByTypeSql =
    "SELECT type, COUNT(*) FROM events WHERE " STATS_FILTER " GROUP BY type ORDER BY type";

// The integer division turns milliseconds into whole seconds: 86399999 becomes 86399, still
// 1970-01-01, and 86400000 becomes 86400, which is 1970-01-02.
constexpr const char* ByDaySql =
    "SELECT strftime('%Y-%m-%d', received / 1000, 'unixepoch') AS day, COUNT(*) FROM events WHERE " STATS_FILTER
    " GROUP BY day ORDER BY day";

// The inner query finds each user's greatest id among the filtered starts, and the join fetches
// that row to read its session id. The member name holds a slash, so the JSON path has to quote
// it.
constexpr const char* StartsSql =
    "SELECT s.uid, s.starts, json_extract(e.parameters, '$.\"session_id/ui64\"') FROM"
    " (SELECT uid, COUNT(*) AS starts, MAX(id) AS latest FROM events"
    "  WHERE type = 'session_start' AND " STATS_FILTER
    " GROUP BY uid) AS s"
    " JOIN events AS e ON e.id = s.latest";

// TOTAL yields 0.0 where SUM would yield NULL, so a user whose ends carry no duration still gets a
// number.
constexpr const char* EndsSql =
    "SELECT uid, COUNT(*), TOTAL(json_extract(parameters, '$.\"session_duration/ui64\"')) FROM events"
    " WHERE type = 'session_end' AND " STATS_FILTER " GROUP BY uid";

// The ascending order is required: Summarize takes the first and last rows as minimum and maximum
// and picks percentiles by position.
constexpr const char* FpsSql =
    "SELECT fps FROM (SELECT json_extract(parameters, '$.\"fps/ui8\"') AS fps FROM events"
    " WHERE type = 'fps_count' AND " STATS_FILTER ") WHERE fps IS NOT NULL ORDER BY fps";

// Ordered by id because events of one message share the same received time.
constexpr const char* LatestFpsSql =
    "SELECT received, fps FROM (SELECT id, received, json_extract(parameters, '$.\"fps/ui8\"') AS fps FROM events"
    " WHERE type = 'fps_count' AND " STATS_FILTER ") WHERE fps IS NOT NULL ORDER BY id DESC LIMIT ?3";

#undef STATS_FILTER

/// A statement of the statistics store.
class Statement : public SqliteStatement {
public:
    Statement(sqlite3* database, const char* sql) : SqliteStatement(database, sql, "The stats store") {}

    /// Binds the figures' filter to ?1 and ?2.
    void Bind(const StatsFilter& filter) {
        SqliteStatement::Bind(1, filter.project);
        SqliteStatement::Bind(2, filter.sinceMs);
    }
    using SqliteStatement::Bind;
};

/// The nearest-rank `percent` percentile of `sorted` (not empty).
std::int64_t Percentile(const std::vector<std::int64_t>& sorted, std::size_t percent) {
    // Rounds percent * size / 100 up in integers. With 10 values, 50 gives 599 / 100 = 5, the
    // fifth value, and 99 gives 1089 / 100 = 10, the last. A percent above 100 could index past
    // the end.
    const std::size_t rank = std::max<std::size_t>(1, (percent * sorted.size() + 99) / 100);
    return sorted[rank - 1];
}

}  // namespace

// The path must stay declared before the connection in the class, since members are initialized in
// that order and opening reads the path.
StatsStore::StatsStore(const std::filesystem::path& dataDir)
    : _file(dataDir / FileName), _database(OpenStoreDatabase(_file, Schema, "stats store")) {}

StatsStore::~StatsStore() { sqlite3_close_v2(_database); }

void StatsStore::Add(const std::vector<ParsedEvent>& events, std::int64_t receivedMs) {
    if (events.empty()) return;
    // Held until the commit or rollback, because another thread's statement on this connection
    // would otherwise run inside the open transaction.
    std::lock_guard lock(_mutex);
    if (sqlite3_exec(_database, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw ServiceError(fmt::format("The stats store cannot begin a write: {}", sqlite3_errmsg(_database)));
    }
    try {
        Statement insert(_database, InsertSql);
        for (const auto& event : events) {
            insert.Bind(1, event.type);
            insert.Bind(2, event.project);
            insert.Bind(3, event.uid);
            insert.Bind(4, event.parameters);
            insert.Bind(5, std::optional<std::int64_t>(receivedMs));
            insert.Step();
            // SQLite refuses new bindings on a statement that has been stepped and not reset.
            insert.Reset();
        }
        // A failed commit can leave the transaction open, so it throws inside the try block to
        // reach the rollback. The message is built first, while the connection still holds the
        // commit's error.
        if (sqlite3_exec(_database, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw ServiceError(fmt::format("The stats store cannot commit a write: {}", sqlite3_errmsg(_database)));
        }
    } catch (...) {
        // The result is ignored because SQLite may already have rolled back by itself, and the
        // first error is the one to report.
        sqlite3_exec(_database, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<StoredEvent> StatsStore::Find(const EventFilter& filter) const {
    std::lock_guard lock(_mutex);
    Statement select(_database, SelectSql);
    select.Bind(1, filter.project);
    select.Bind(2, filter.type);
    select.Bind(3, filter.uid);
    select.Bind(4, filter.sinceMs);
    // SQLite reads a negative limit as no limit; zero returns no rows.
    select.Bind(5, std::optional<std::int64_t>(filter.limit));
    std::vector<StoredEvent> events;
    while (select.Step()) {
        StoredEvent event;
        event.id = select.Number(0);
        event.type = select.Text(1);
        event.project = select.Text(2);
        event.uid = select.Text(3);
        event.parameters = select.Text(4);
        event.receivedMs = select.Number(5);
        events.push_back(std::move(event));
    }
    return events;
}

StatsSummary StatsStore::Summarize(const StatsFilter& filter) const {
    // One lock spans all the queries, so no Add on this store can fall between them and make the
    // figures disagree.
    std::lock_guard lock(_mutex);
    StatsSummary summary;

    Statement byType(_database, ByTypeSql);
    byType.Bind(filter);
    while (byType.Step()) {
        summary.byType.emplace_back(byType.Text(0), byType.Number(1));
        // Each event has exactly one type, so the group counts add up to the total without another
        // query.
        summary.total += byType.Number(1);
    }
    Statement byDay(_database, ByDaySql);
    byDay.Bind(filter);
    while (byDay.Step()) summary.byDay.emplace_back(byDay.Text(0), byDay.Number(1));

    // Merges the two session queries by uid, so a user with only starts or only ends still gets an
    // entry, the other count staying 0. The map's order also sorts the result.
    std::map<std::string, UserSessions> users;
    Statement starts(_database, StartsSql);
    starts.Bind(filter);
    while (starts.Step()) {
        UserSessions& user = users[starts.Text(0)];
        user.sessionStarts = starts.Number(1);
        // Stays empty when the latest start has no session id; an earlier start is not tried.
        if (!starts.IsNull(2)) user.lastSessionId = starts.Number(2);
    }
    Statement ends(_database, EndsSql);
    ends.Bind(filter);
    while (ends.Step()) {
        UserSessions& user = users[ends.Text(0)];
        user.sessionEnds = ends.Number(1);
        user.totalSessionDuration = ends.Number(2);
    }
    for (auto& [uid, user] : users) {
        user.uid = uid;
        summary.sessions.push_back(std::move(user));
    }

    std::vector<std::int64_t> rates;
    Statement fps(_database, FpsSql);
    fps.Bind(filter);
    while (fps.Step()) rates.push_back(fps.Number(0));
    summary.fps.count = static_cast<std::int64_t>(rates.size());
    // Percentile needs at least one value. For rates 30, 60, 60, 144 the ranks are 2, 4 and 4,
    // giving a p50 of 60 and a p90 and p99 of 144.
    if (!rates.empty()) {
        summary.fps.min = rates.front();
        summary.fps.max = rates.back();
        summary.fps.p50 = Percentile(rates, 50);
        summary.fps.p90 = Percentile(rates, 90);
        summary.fps.p99 = Percentile(rates, 99);
    }
    return summary;
}

std::vector<FpsSample> StatsStore::LatestFps(const StatsFilter& filter, int limit) const {
    std::lock_guard lock(_mutex);
    Statement select(_database, LatestFpsSql);
    select.Bind(filter);
    select.Bind(3, std::optional<std::int64_t>(limit));
    std::vector<FpsSample> samples;
    while (select.Step()) samples.push_back({select.Number(0), select.Number(1)});
    // The query has to run newest first for its limit to keep the latest samples; reversing then
    // puts them in time order.
    std::reverse(samples.begin(), samples.end());
    return samples;
}

}  // namespace services
