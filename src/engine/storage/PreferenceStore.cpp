/*
 * Keeps typed preferences in memory and mirrors them to a SQLite table. Opening loads the usable
 * rows into `_values`, which answers all reads; changes go to that map, while `_pending` and
 * `_clearAll` record how the file differs from it. `Save` turns this record into one transaction
 * and forgets it once the commit has succeeded, so a failed save can be tried again. A damaged
 * file is renamed together with its side files, and a new one is opened under the old name.
 */
#include "engine/storage/PreferenceStore.h"

#include "engine/core/ApplicationInfo.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "engine/core/ConsoleLog.h"
#include "util/Errors.h"

namespace engine {

namespace {

constexpr std::string_view Opening = "Cannot open the preference store";
constexpr std::string_view Saving = "Cannot save the preference store";

// The `type` column holds the index of the value's alternative in `PreferenceStore::Value`.
constexpr int StringType = 0;
constexpr int IntType = 1;
constexpr int FloatType = 2;

}  // namespace

// The v2 close puts off freeing the connection until its last statement is finalised, so a
// statement still alive at this point stays valid.
void PreferenceStore::DatabaseCloser::operator()(sqlite3* database) const noexcept { sqlite3_close_v2(database); }

void PreferenceStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

// Only damage leads to a second try. Other failures, such as a lock that is not released in time,
// are rethrown, because moving a healthy file aside would lose the player's data from view. An
// empty path is refused before the disk is touched; a bare file name has no parent folder to
// create.
PreferenceStore::PreferenceStore(std::filesystem::path databaseFile) : _file(std::move(databaseFile)) {
    if (_file.empty()) throw util::ArgumentException("The database file path is empty.", "databaseFile");

    const std::filesystem::path folder = _file.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            throw PreferenceStoreException(fmt::format("Cannot create the folder '{}' of the preference store: {}",
                                                       folder.string(), error.message()));
        }
    }

    try {
        Open();
    } catch (const PreferenceStoreException& error) {
        // A store that cannot be written keeps its file as it is, damaged or not.
        if (!_database || !IsDamage(_lastFailure) || sqlite3_db_readonly(_database.get(), "main") == 1) throw;
        // The connection must be gone before the rename, and rows loaded before the damage was met
        // must not leak into the new store.
        Close();
        const std::filesystem::path movedTo = MoveAside(error);
        ConsoleLog::Error(fmt::format("{}; the damaged file was moved to '{}' and an empty store takes its place.",
                                      error.what(), movedTo.string()));
        // This second attempt has no handler: if the fresh file cannot be opened either, the
        // exception leaves the constructor.
        Open();
    }
}

// An exception that escaped a destructor would end the program, so both handlers turn a failed
// save into a log entry.
PreferenceStore::~PreferenceStore() {
    if (!HasUnsavedChanges()) return;
    try {
        Save();
    } catch (const std::exception& error) {
        ConsoleLog::Error(fmt::format("Preferences changed since the last save are lost: {}", error.what()));
    } catch (...) {
        ConsoleLog::Error(fmt::format("Preferences changed since the last save to '{}' are lost.", _file.string()));
    }
}

// The three getters work alike: `Find` gives null for an absent key and `get_if` gives null for
// another type, and both cases fall back to the default. Nothing is converted, so an int 3 read
// with `GetFloat` yields the default.
std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const Value* value = Find(key);
    const auto* text = value == nullptr ? nullptr : std::get_if<std::string>(value);
    return text == nullptr ? std::string(defaultValue) : *text;
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    const Value* value = Find(key);
    const auto* number = value == nullptr ? nullptr : std::get_if<std::int32_t>(value);
    return number == nullptr ? defaultValue : *number;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    const Value* value = Find(key);
    const auto* number = value == nullptr ? nullptr : std::get_if<float>(value);
    return number == nullptr ? defaultValue : *number;
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

void PreferenceStore::SetInt(std::string_view key, std::int32_t value) { Set(key, value); }

void PreferenceStore::SetFloat(std::string_view key, float value) { Set(key, value); }

bool PreferenceStore::HasKey(std::string_view key) const { return Find(key) != nullptr; }

// `_pending` decides whether the database needs to hear of this. A key with no entry is unchanged
// since the last save, so it has a row and gets an entry of true. An entry of true stays as it is,
// and `WritePending` deletes the row because the key is no longer in `_values`.
void PreferenceStore::DeleteKey(std::string_view key) {
    CheckKey(key);
    const auto found = _values.find(key);
    if (found == _values.end()) return;
    _values.erase(found);
    const auto pending = _pending.find(key);
    if (pending == _pending.end()) {
        _pending.emplace(std::string(key), true);
    } else if (!pending->second) {
        // Set and deleted since the last save: the database never saw it.
        _pending.erase(pending);
    }
}

// Single pending entries become pointless once every row is to go. Keys set afterwards get new
// entries, which are written after the clearing. With no values in memory there is nothing to
// clear, and deletes already pending are kept.
void PreferenceStore::DeleteAll() {
    if (_values.empty()) return;
    _values.clear();
    _pending.clear();
    _clearAll = true;
}

// Batches share one counter in the store; `Save` returns early while it is above zero.
PreferenceStore::SaveBatch::SaveBatch(PreferenceStore& store) noexcept : _store(store) { ++_store._batchDepth; }

PreferenceStore::SaveBatch::~SaveBatch() {
    if (_open) --_store._batchDepth;
}

// With two nested batches the inner commit lowers the depth from 2 to 1 and its `Save` does
// nothing; the outer one reaches 0 and writes. `_open` is cleared first, so that the destructor
// does not lower the depth again when `Save` throws. Changes made in an abandoned inner batch are
// still pending and go out with the outer commit.
void PreferenceStore::SaveBatch::Commit() {
    if (!_open) return;
    _open = false;
    --_store._batchDepth;
    _store.Save();
}

// The pending record is cleared after the commit and not before, since it is the sole note of what
// the file still lacks. Listeners of `_saved` run last and so find no unsaved changes left over
// from this save.
void PreferenceStore::Save() {
    if (_batchDepth > 0 || !HasUnsavedChanges()) return;
    try {
        Step(_begin.get(), Saving);
        WritePending();
        Step(_commit.get(), Saving);
    } catch (...) {
        // Autocommit is off only while a transaction is open. A failed begin never opened one, and
        // SQLite ends it by itself on some errors; a rollback would then be an error of its own.
        if (sqlite3_get_autocommit(_database.get()) == 0) {
            sqlite3_step(_rollback.get());
            sqlite3_reset(_rollback.get());
        }
        throw;
    }
    _pending.clear();
    _clearAll = false;
    _saved.Invoke();
}

void PreferenceStore::SetBusyTimeout(std::chrono::milliseconds timeout) {
    if (timeout.count() < 0) throw util::ArgumentException("The busy timeout is negative.", "timeout");
    // SQLite takes an int, so a longer wait is cut to the largest int instead of wrapping to a
    // negative number.
    const auto capped = std::min<std::chrono::milliseconds::rep>(timeout.count(), std::numeric_limits<int>::max());
    sqlite3_busy_timeout(_database.get(), static_cast<int>(capped));
}

std::filesystem::path PreferenceStore::DefaultDataFolder() { return ApplicationInfo::DataFolder(); }

std::filesystem::path PreferenceStore::FileIn(const std::filesystem::path& dataFolder) { return dataFolder / FileName; }

std::filesystem::path PreferenceStore::DefaultFile() { return FileIn(DefaultDataFolder()); }

// The fallback store is built at the first call that finds no installed one. If its constructor
// throws, the static stays uninitialised and the next such call tries again.
PreferenceStore& PreferenceStore::Current() {
    if (PreferenceStore* installed = util::Ambient<PreferenceStore>::Installed()) return *installed;
    static PreferenceStore defaults(DefaultFile());
    return defaults;
}

void PreferenceStore::CheckKey(std::string_view key) {
    if (key.empty()) throw util::ArgumentException("The preference key is empty.", "key");
}

// The pointer leads into the map and holds until that key is erased. The key check here is what
// makes the getters and `HasKey` throw on an empty key.
const PreferenceStore::Value* PreferenceStore::Find(std::string_view key) const {
    CheckKey(key);
    const auto found = _values.find(key);
    return found == _values.end() ? nullptr : &found->second;
}

// Setting an equal value of the same type is not a change and causes no write. If a saved key
// holds 5, setting 5 returns early, while setting 6 records the key with true. Setting 5 again
// keeps that entry, so the next save rewrites the row.
void PreferenceStore::Set(std::string_view key, Value value) {
    CheckKey(key);
    const auto found = _values.find(key);
    const bool existed = found != _values.end();
    if (existed) {
        const Value& current = found->second;
        // Floats compare by their bits, so that 0 and -0 differ and NaN equals itself.
        const bool same =
            current.index() == value.index() &&
            (std::holds_alternative<float>(value) ? std::bit_cast<std::uint32_t>(std::get<float>(current)) ==
                                                        std::bit_cast<std::uint32_t>(std::get<float>(value))
                                                  : current == value);
        if (same) return;
        found->second = std::move(value);
    } else {
        _values.emplace(std::string(key), std::move(value));
    }
    // The first change since the last save: the database holds the key exactly when the
    // in-memory copy did before this change.
    if (_pending.find(key) == _pending.end()) _pending.emplace(std::string(key), existed);
}

// The order matters: the connection comes first, then the journal mode, the table, the statements
// that name the table, and the rows last. Any failing step throws and leaves its code in
// `_lastFailure`, from which the constructor tells damage from other trouble.
void PreferenceStore::Open() {
    _lastFailure = SQLITE_OK;
    sqlite3* database = nullptr;
    const int opened = sqlite3_open_v2(_file.c_str(), &database,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Ownership is taken before the result is checked, because SQLite usually hands out a
    // connection even when opening fails; it carries the error message and must be closed.
    _database.reset(database);
    if (opened != SQLITE_OK) throw Error(Opening);
    // Until the file has proved readable, closing must not checkpoint a write-ahead log into it:
    // a damaged file is moved aside as it was found.
    sqlite3_db_config(_database.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    SetBusyTimeout(DefaultBusyTimeout);

    // Reading the journal mode is the first access to the file: a file that is not a database
    // fails here.
    Statement journalMode = Prepare("PRAGMA journal_mode=WAL");
    if (sqlite3_step(journalMode.get()) != SQLITE_ROW) throw Error(Opening);
    const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(journalMode.get(), 0));
    if (mode == nullptr || std::string_view(mode) != "wal") {
        ConsoleLog::Warning(fmt::format("The preference store '{}' runs in journal mode '{}' instead of 'wal'.",
                                        _file.string(), mode == nullptr ? "" : mode));
    }
    // The mode text belongs to this statement, so it is released after the warning has used it.
    journalMode.reset();

    // In WAL mode this syncs the log at each commit, so a committed save also survives a power
    // cut.
    Execute("PRAGMA synchronous=FULL");
    Execute(
        "CREATE TABLE IF NOT EXISTS preferences ("
        "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID");

    // Takes the write lock at the start, so that waiting for another connection happens here and
    // not halfway through the writes.
    _begin = Prepare("BEGIN IMMEDIATE");
    _commit = Prepare("COMMIT");
    _rollback = Prepare("ROLLBACK");
    _upsert = Prepare("INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?1, ?2, ?3)");
    _deleteOne = Prepare("DELETE FROM preferences WHERE key = ?1");
    _deleteAll = Prepare("DELETE FROM preferences");

    Load();
    // The whole table has been read by now, so closing may fold the log back into the file again.
    sqlite3_db_config(_database.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}

// Statements go before the connection they belong to. It also works after an `Open` that stopped
// halfway, as resetting an empty pointer does nothing.
void PreferenceStore::Close() noexcept {
    for (Statement* statement : {&_begin, &_commit, &_rollback, &_upsert, &_deleteOne, &_deleteAll}) {
        statement->reset();
    }
    _database.reset();
    _values.clear();
}

// An extended code keeps its primary code in the low byte: `SQLITE_CORRUPT_VTAB` is 267, and 267 &
// 0xff is 11, which is `SQLITE_CORRUPT`.
bool PreferenceStore::IsDamage(int failure) noexcept {
    const int primary = failure & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::filesystem::path PreferenceStore::MoveAside(const PreferenceStoreException& damage) const {
    // The side files SQLite keeps next to a database, named by appending to its name.
    static constexpr std::array<std::string_view, 3> SideFiles = {"-wal", "-shm", "-journal"};
    const auto withSuffix = [](const std::filesystem::path& file, std::string_view suffix) {
        return std::filesystem::path(file.string() + std::string(suffix));
    };
    // Looks at the link itself and not at its target, so a dangling symbolic link also counts as
    // present.
    const auto present = [](const std::filesystem::path& file) {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(file, ignored));
    };
    // The side names must be free too: SQLite pairs a log with a database by name alone, so a
    // stray `-wal` beside the new name would be taken for its own. A POSIX rename would also
    // silently replace an existing file.
    const auto taken = [&](const std::filesystem::path& file) {
        return present(file) || std::any_of(SideFiles.begin(), SideFiles.end(),
                                            [&](std::string_view suffix) { return present(withSuffix(file, suffix)); });
    };

    // "preferences.db" becomes "preferences.damaged-20260101T120000Z.db", with "-2", "-3", ...
    // after the time when that name is taken.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 126 and 0 become 2026 and 01.
    const std::string stem =
        fmt::format("{}.damaged-{:04}{:02}{:02}T{:02}{:02}{:02}Z", _file.stem().string(), utc.tm_year + 1900,
                    utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    const std::string extension = _file.extension().string();
    std::filesystem::path target = _file.parent_path() / (stem + extension);
    for (int attempt = 2; taken(target); ++attempt) {
        target = _file.parent_path() / fmt::format("{}-{}{}", stem, attempt, extension);
    }

    std::error_code error;
    std::filesystem::rename(_file, target, error);
    if (error) {
        throw PreferenceStoreException(
            fmt::format("{}; it cannot be moved aside to '{}': {}", damage.what(), target.string(), error.message()));
    }
    // The log may hold commits that the main file lacks, so it has to travel with it. Left behind,
    // it would sit next to the new empty store under the name SQLite looks for. The main file has
    // already moved when a failure is raised here.
    for (std::string_view suffix : SideFiles) {
        const std::filesystem::path side = withSuffix(_file, suffix);
        if (!present(side)) continue;
        std::filesystem::rename(side, withSuffix(target, suffix), error);
        if (error) {
            throw PreferenceStoreException(fmt::format("{}; it was moved to '{}', but '{}' cannot follow it: {}",
                                                       damage.what(), target.string(), side.string(), error.message()));
        }
    }
    return target;
}

// A row that does not fit is skipped with a warning and stays in the file; the store then treats
// its key as absent. The key is moved into the map only in the branches that accept the row, so
// the warnings can still print it.
void PreferenceStore::Load() {
    Statement select = Prepare("SELECT key, type, value FROM preferences");
    for (;;) {
        const int stepped = sqlite3_step(select.get());
        if (stepped == SQLITE_DONE) break;
        if (stepped != SQLITE_ROW) throw Error(Opening);
        // The text is fetched before its byte count, because the fetch may convert the value and
        // so change its length. A null text has length 0 and becomes an empty string.
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 0));
        std::string key(keyText == nullptr ? "" : keyText,
                        static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 0)));
        const int type = sqlite3_column_int(select.get(), 1);
        switch (type) {
            case StringType: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.get(), 2));
                const auto size = static_cast<std::size_t>(sqlite3_column_bytes(select.get(), 2));
                _values.emplace(std::move(key), std::string(text == nullptr ? "" : text, size));
                break;
            }
            case IntType: {
                // Read as 64 bits so that a number too large for an int is noticed; a 32-bit read
                // would quietly cut it down.
                const sqlite3_int64 number = sqlite3_column_int64(select.get(), 2);
                if (number < std::numeric_limits<std::int32_t>::min() ||
                    number > std::numeric_limits<std::int32_t>::max()) {
                    ConsoleLog::Warning(
                        fmt::format("The preference '{}' in '{}' holds {}, out of range of an int; ignored.", key,
                                    _file.string(), number));
                    break;
                }
                _values.emplace(std::move(key), static_cast<std::int32_t>(number));
                break;
            }
            case FloatType: {
                // SQLite stores a NaN as NULL.
                const float number = sqlite3_column_type(select.get(), 2) == SQLITE_NULL
                                         ? std::numeric_limits<float>::quiet_NaN()
                                         : static_cast<float>(sqlite3_column_double(select.get(), 2));
                _values.emplace(std::move(key), number);
                break;
            }
            default:
                ConsoleLog::Warning(fmt::format("The preference '{}' in '{}' has the unknown type {}; ignored.", key,
                                                _file.string(), type));
                break;
        }
    }
}

// Used while opening, directly or through `Load` and `Execute`, hence the fixed wording of its
// error. The persistent flag tells SQLite that the statement will be kept for long.
PreferenceStore::Statement PreferenceStore::Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    const int prepared = sqlite3_prepare_v3(_database.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    Statement owned(statement);
    if (prepared != SQLITE_OK) throw Error(Opening);
    return owned;
}

void PreferenceStore::Execute(const char* sql) {
    Statement statement = Prepare(sql);
    int stepped = SQLITE_ROW;
    while (stepped == SQLITE_ROW) stepped = sqlite3_step(statement.get());
    if (stepped != SQLITE_DONE) throw Error(Opening);
}

// Leaves the statement reset and unbound on success and on failure, so it is ready for the next
// save and keeps no pointers into the maps.
void PreferenceStore::Step(sqlite3_stmt* statement, std::string_view doing) {
    const int stepped = sqlite3_step(statement);
    if (stepped != SQLITE_DONE && stepped != SQLITE_ROW) {
        // The error is built first, since later calls on the connection can replace its code and
        // message.
        PreferenceStoreException error = Error(doing);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        throw error;
    }
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

// Writes the final state of each changed key and not the history of its changes: a key in
// `_values` is upserted, one missing there is deleted. The assertions tie the variant's order to
// the type numbers in existing files; reordering the alternatives would make old rows load as the
// wrong type.
void PreferenceStore::WritePending() {
    static_assert(std::is_same_v<std::variant_alternative_t<StringType, Value>, std::string> &&
                  std::is_same_v<std::variant_alternative_t<IntType, Value>, std::int32_t> &&
                  std::is_same_v<std::variant_alternative_t<FloatType, Value>, float>);
    // Must come before the loop, or it would remove the rows just written.
    if (_clearAll) Step(_deleteAll.get(), Saving);
    for (const auto& entry : _pending) {
        const std::string& key = entry.first;
        const auto found = _values.find(key);
        sqlite3_stmt* statement = found == _values.end() ? _deleteOne.get() : _upsert.get();
        // `SQLITE_STATIC` makes SQLite use the bytes in place without a copy. That holds because
        // the maps do not change before `Step` has run the statement and cleared its bindings.
        int bound = sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (found != _values.end()) {
            const Value& value = found->second;
            if (bound == SQLITE_OK) bound = sqlite3_bind_int(statement, 2, static_cast<int>(value.index()));
            if (bound == SQLITE_OK) {
                if (const auto* text = std::get_if<std::string>(&value)) {
                    bound = sqlite3_bind_text64(statement, 3, text->data(), text->size(), SQLITE_STATIC, SQLITE_UTF8);
                } else if (const auto* number = std::get_if<std::int32_t>(&value)) {
                    bound = sqlite3_bind_int(statement, 3, *number);
                } else {
                    // Each finite float has an exact double, so narrowing it again in `Load` gives
                    // back the same number.
                    bound = sqlite3_bind_double(statement, 3, static_cast<double>(std::get<float>(value)));
                }
            }
        }
        if (bound != SQLITE_OK) {
            PreferenceStoreException error = Error(Saving);
            sqlite3_clear_bindings(statement);
            throw error;
        }
        Step(statement, Saving);
    }
}

// Call it right after the failing SQLite call, while the connection still holds that failure.
// Without a connection it reports lack of memory, the case in which SQLite returns no handle from
// opening.
PreferenceStoreException PreferenceStore::Error(std::string_view doing) {
    _lastFailure = _database ? sqlite3_extended_errcode(_database.get()) : SQLITE_NOMEM;
    const char* message = _database ? sqlite3_errmsg(_database.get()) : "out of memory";
    return PreferenceStoreException(fmt::format("{} '{}': {}", doing, _file.string(), message));
}

}  // namespace engine
