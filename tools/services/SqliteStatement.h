#pragma once

#include <fmt/format.h>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "services/ServiceErrors.h"

namespace services {

/// Opens (creating it and its folder when missing) the SQLite file `file` of one of the services'
/// stores and runs `schema` on it; then, for speed only, the write-ahead log with normal syncing
/// (a file system without it keeps the default journal). A failure raises `ServiceError` naming
/// the store (`owner`, "log store" for one).
inline sqlite3* OpenStoreDatabase(const std::filesystem::path& file, const char* schema, const char* owner) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) {
        throw ServiceError(
            fmt::format("Cannot create the data folder '{}': {}", file.parent_path().string(), error.message()));
    }
    sqlite3* database = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &database,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    char* message = nullptr;
    if (opened != SQLITE_OK || sqlite3_exec(database, schema, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string reason = message ? message : (database ? sqlite3_errmsg(database) : "out of memory");
        sqlite3_free(message);
        sqlite3_close_v2(database);
        throw ServiceError(fmt::format("Cannot open the {} '{}': {}", owner, file.string(), reason));
    }
    sqlite3_busy_timeout(database, 2000);
    sqlite3_exec(database, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    return database;
}

/// A prepared SQLite statement of one of the services' stores, finalized when it goes. Values
/// are only ever bound, never written into the SQL. A failure raises `ServiceError` naming the
/// store (`owner`, "The log store" for one).
class SqliteStatement {
public:
    /// Prepares `sql` on `database`.
    SqliteStatement(sqlite3* database, const char* sql, const char* owner) : _database(database), _owner(owner) {
        if (sqlite3_prepare_v2(database, sql, -1, &_statement, nullptr) != SQLITE_OK) Fail("prepare");
    }
    /// Finalizes the statement.
    ~SqliteStatement() { sqlite3_finalize(_statement); }
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    /// Binds `text` to parameter `index` (from 1).
    void Bind(int index, const std::string& text) {
        Check(sqlite3_bind_text(_statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    }
    /// Binds `text`, or NULL when absent.
    void Bind(int index, const std::optional<std::string>& text) {
        if (text) {
            Bind(index, *text);
        } else {
            Check(sqlite3_bind_null(_statement, index));
        }
    }
    /// Binds `number`, or NULL when absent.
    void Bind(int index, std::optional<std::int64_t> number) {
        Check(number ? sqlite3_bind_int64(_statement, index, *number) : sqlite3_bind_null(_statement, index));
    }
    /// Runs a step; true while there is a row.
    bool Step() {
        const int status = sqlite3_step(_statement);
        if (status == SQLITE_ROW) return true;
        if (status != SQLITE_DONE) Fail("run");
        return false;
    }
    /// Makes the statement ready to run again with new values.
    void Reset() {
        sqlite3_reset(_statement);
        sqlite3_clear_bindings(_statement);
    }
    /// The text of `column` of the current row ("" for NULL).
    std::string Text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(_statement, column));
        return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(_statement, column)))
                    : std::string();
    }
    /// The number in `column` of the current row (0 for NULL).
    std::int64_t Number(int column) const { return sqlite3_column_int64(_statement, column); }
    /// Whether `column` of the current row is NULL.
    bool IsNull(int column) const { return sqlite3_column_type(_statement, column) == SQLITE_NULL; }

private:
    void Check(int status) const {
        if (status != SQLITE_OK) Fail("bind");
    }
    [[noreturn]] void Fail(const char* what) const {
        throw ServiceError(fmt::format("{} cannot {} a statement: {}", _owner, what, sqlite3_errmsg(_database)));
    }

    sqlite3* _database;
    const char* _owner;
    sqlite3_stmt* _statement = nullptr;
};

}  // namespace services
