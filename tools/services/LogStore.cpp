/*
 * Keeps log messages in one SQLite table and reads them back through a filter. Adding and finding
 * hold the same mutex from start to end, because both use the single connection; each prepares its
 * own statement, binds by position and steps it. The header pairs pass through one text column as
 * JSON, so the two conversion helpers must stay in step.
 */
#include "services/LogStore.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <system_error>

#include "services/ServiceErrors.h"
#include "services/SqliteStatement.h"

namespace services {

namespace {

// AUTOINCREMENT keeps an id from being used again after its row is deleted, so sorting by id gives
// the order of insertion. An existing table is left as it is: a column added here would not reach
// older files.
constexpr const char* Schema =
    "CREATE TABLE IF NOT EXISTS logs ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " project TEXT NOT NULL, type TEXT NOT NULL, uid TEXT NOT NULL, version TEXT NOT NULL,"
    " header TEXT NOT NULL, text TEXT NOT NULL, received INTEGER NOT NULL)";

// The write-ahead log lets the pages read while a message is written, and a message costs one
// sync of the log instead of two of the database.

constexpr const char* InsertSql =
    "INSERT INTO logs (project, type, uid, version, header, text, received) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

// A filter value bound as NULL does not filter.
constexpr const char* SelectSql =
    "SELECT id, project, type, uid, version, header, text, received FROM logs"
    " WHERE (?1 IS NULL OR project = ?1) AND (?2 IS NULL OR type = ?2) AND (?3 IS NULL OR uid = ?3)"
    " AND (?4 IS NULL OR received >= ?4) ORDER BY id DESC LIMIT ?5";

/// A statement of the log store.
class Statement : public SqliteStatement {
public:
    Statement(sqlite3* database, const char* sql) : SqliteStatement(database, sql, "The log store") {}
};

// An array of two-element arrays, not an object, so order and repeated keys survive: a=1, a=2
// becomes [["a","1"],["a","2"]].
std::string HeaderJson(const LogHeader& header) {
    nlohmann::json pairs = nlohmann::json::array();
    for (const auto& [key, value] : header) pairs.push_back({key, value});
    return pairs.dump();
}

LogHeader HeaderFromJson(const std::string& text) {
    LogHeader header;
    for (const auto& pair : nlohmann::json::parse(text)) {
        header.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
    }
    return header;
}

}  // namespace

// The file path is declared before the database handle and so is initialised first, which the open
// call relies on.
LogStore::LogStore(const std::filesystem::path& dataDir)
    : _file(dataDir / FileName), _database(OpenStoreDatabase(_file, Schema, "log store")) {}

LogStore::~LogStore() { sqlite3_close_v2(_database); }

std::int64_t LogStore::Add(const StoredLog& log) {
    std::lock_guard lock(_mutex);
    Statement insert(_database, InsertSql);
    insert.Bind(1, log.project);
    insert.Bind(2, log.type);
    insert.Bind(3, log.uid);
    insert.Bind(4, log.version);
    insert.Bind(5, HeaderJson(log.header));
    insert.Bind(6, log.text);
    insert.Bind(7, std::optional<std::int64_t>(log.receivedMs));
    insert.Step();
    // The row id belongs to the connection, so it must be read before the lock is released, or
    // another thread's insert could replace it.
    return sqlite3_last_insert_rowid(_database);
}

std::vector<StoredLog> LogStore::Find(const LogFilter& filter) const {
    std::lock_guard lock(_mutex);
    Statement select(_database, SelectSql);
    select.Bind(1, filter.project);
    select.Bind(2, filter.type);
    select.Bind(3, filter.uid);
    select.Bind(4, filter.sinceMs);
    // SQLite takes a negative LIMIT as no limit, so callers keep the range.
    select.Bind(5, std::optional<std::int64_t>(filter.limit));
    std::vector<StoredLog> logs;
    while (select.Step()) {
        StoredLog log;
        log.id = select.Number(0);
        log.project = select.Text(1);
        log.type = select.Text(2);
        log.uid = select.Text(3);
        log.version = select.Text(4);
        log.header = HeaderFromJson(select.Text(5));
        log.text = select.Text(6);
        log.receivedMs = select.Number(7);
        logs.push_back(std::move(log));
    }
    return logs;
}

}  // namespace services
