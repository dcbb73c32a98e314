#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "util/Ambient.h"
#include "util/Event.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// A preference store that cannot be opened, or a save that did not reach the disk. The message
/// names the database file and, for SQLite failures, carries SQLite's own message.
class PreferenceStoreException : public std::runtime_error {
public:
    explicit PreferenceStoreException(const std::string& message) : std::runtime_error(message) {}
};

/// The game's key-value store for progress and settings (JSON documents as strings, and a few
/// numbers), kept in a SQLite database that survives a kill in the middle of a save.
///
/// Reads and writes work on an in-memory copy loaded at open; `Save` writes every change since
/// the last save in one transaction. The destructor saves what is left unsaved. One thread only.
///
/// An action that saves several times (a purchase that spends coins, then stores the skin) holds
/// a `SaveBatch` around its saves, so that they reach the file together or not at all.
class PreferenceStore {
public:
    /// Holds back the store's `Save` while it is open, so that the saves of one action reach the
    /// file in one transaction, at `Commit`. Batches nest: only the outermost one's commit writes.
    /// A batch left without `Commit` (an error ended the action) writes nothing; its changes stay
    /// pending for the next save. A batch must not outlive its store.
    class SaveBatch {
    public:
        /// Opens a batch on `store`.
        explicit SaveBatch(PreferenceStore& store) noexcept;
        /// Closes the batch if `Commit` did not.
        ~SaveBatch();
        SaveBatch(const SaveBatch&) = delete;
        SaveBatch& operator=(const SaveBatch&) = delete;

        /// Closes the batch; the outermost one then saves, raising as `Save` does. Only the first
        /// call counts.
        void Commit();

    private:
        PreferenceStore& _store;
        bool _open = true;
    };

    /// The name of the database file inside the data folder.
    static constexpr std::string_view FileName = "preferences.db";

    /// How long a save waits for a lock held by another connection unless told otherwise.
    static constexpr std::chrono::milliseconds DefaultBusyTimeout{1000};

    /// Opens `databaseFile`, creating its folders and the database as needed, and loads every
    /// stored value. A damaged file (not a database, a malformed or truncated image) is moved
    /// aside with its side files, to "<name>.damaged-<UTC time><extension>" in the same folder,
    /// one error is logged and an empty store is opened in its place. Raises
    /// `PreferenceStoreException` when the folder cannot be created, or the file cannot be opened
    /// for another reason, or is damaged but cannot be moved (a read-only file or folder).
    explicit PreferenceStore(std::filesystem::path databaseFile);

    /// Saves unsaved changes; a failure goes to the console log instead of escaping.
    ~PreferenceStore();

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    /// The string stored under `key`, or `defaultValue` when the key is absent or holds another type.
    std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

    /// The integer stored under `key`, or `defaultValue` when the key is absent or holds another type.
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;

    /// The float stored under `key`, or `defaultValue` when the key is absent or holds another type.
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;

    /// Stores a string under `key`, replacing whatever the key held.
    void SetString(std::string_view key, std::string_view value);

    /// Stores an integer under `key`, replacing whatever the key held.
    void SetInt(std::string_view key, std::int32_t value);

    /// Stores a float under `key`, replacing whatever the key held.
    void SetFloat(std::string_view key, float value);

    /// Whether `key` holds a value of any type.
    bool HasKey(std::string_view key) const;

    /// Removes `key` and its value; nothing happens when the key is absent.
    void DeleteKey(std::string_view key);

    /// Removes every key.
    void DeleteAll();

    /// Writes every change since the last save (sets, deletes, `DeleteAll`) in one transaction;
    /// does nothing when nothing changed, or while a `SaveBatch` is open (its commit saves). On
    /// failure raises `PreferenceStoreException` and keeps the changes pending, so that a later
    /// call can retry.
    void Save();

    /// Raised after each save that wrote changes to the file.
    util::Event<>& Saved() noexcept { return _saved; }

    /// Whether there are changes that `Save` has not written yet.
    bool HasUnsavedChanges() const noexcept { return _clearAll || !_pending.empty(); }

    /// How long a save waits for a lock held by another connection before it fails.
    void SetBusyTimeout(std::chrono::milliseconds timeout);

    /// The database file.
    const std::filesystem::path& File() const noexcept { return _file; }

    /// The folder of the game's data: `ApplicationInfo::DataFolder()` (the folder set, else the one
    /// the product's description leads to).
    static std::filesystem::path DefaultDataFolder();

    /// The database file inside `dataFolder`.
    static std::filesystem::path FileIn(const std::filesystem::path& dataFolder);

    /// The database file inside `DefaultDataFolder()`.
    static std::filesystem::path DefaultFile();

    /// The store game code reads and writes: the innermost `Scope`'s, else a store on
    /// `DefaultFile()`, opened at the first call and kept until the program ends.
    static PreferenceStore& Current();

    /// Makes a store the current one until destroyed; scopes nest and end in order.
    using Scope = util::Ambient<PreferenceStore>::Scope;

private:
    using Value = std::variant<std::string, std::int32_t, float>;

    struct DatabaseCloser {
        void operator()(sqlite3* database) const noexcept;
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    static void CheckKey(std::string_view key);
    const Value* Find(std::string_view key) const;
    void Set(std::string_view key, Value value);
    /// Opens the connection, prepares the statements and loads the values.
    void Open();
    /// Drops the statements, the connection and the loaded values.
    void Close() noexcept;
    /// Whether a SQLite result code says the file is damaged.
    static bool IsDamage(int failure) noexcept;
    /// Renames the closed, damaged file and its side files to a free time-stamped name beside it
    /// and returns the new name of the file; raises an error that starts with `damage` when a
    /// rename fails.
    std::filesystem::path MoveAside(const PreferenceStoreException& damage) const;
    void Load();
    Statement Prepare(const char* sql);
    void Execute(const char* sql);
    void Step(sqlite3_stmt* statement, std::string_view doing);
    void WritePending();
    /// An error for a failed SQLite call: `doing`, the file, and SQLite's message. Remembers
    /// SQLite's result code in `_lastFailure`.
    PreferenceStoreException Error(std::string_view doing);

    std::filesystem::path _file;
    std::unique_ptr<sqlite3, DatabaseCloser> _database;
    Statement _begin;
    Statement _commit;
    Statement _rollback;
    Statement _upsert;
    Statement _deleteOne;
    Statement _deleteAll;

    std::map<std::string, Value, std::less<>> _values;
    /// Keys changed since the last save, each with whether the database holds the key now.
    std::map<std::string, bool, std::less<>> _pending;
    /// Whether the next save starts by removing every row.
    bool _clearAll = false;
    /// The extended SQLite result code of the last failed call.
    int _lastFailure = 0;
    /// How many `SaveBatch`es are open.
    int _batchDepth = 0;
    util::Event<> _saved;
};

}  // namespace engine
