// Saving one changed 1 KB value through the preference store, next to the same SQLite work
// written by hand (same pragmas, same table, BEGIN / prepared INSERT OR REPLACE / COMMIT) on a
// database file of its own. Both wait on the disk (synchronous=FULL); the ratio of the two is
// the store's overhead.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "engine/storage/PreferenceStore.h"
#include "support/TempFolder.h"

namespace {


using TemporaryFolder = testsupport::TempFolder;

/// Two different 1 KB values, so that every save has a change to write.
struct Values {
    std::string Text[2] = {std::string(1024, 'a'), std::string(1024, 'b')};
};

void Check(int result, int expected, sqlite3* database) {
    if (result != expected) throw std::runtime_error(sqlite3_errmsg(database));
}

void BM_PreferenceStoreSaveOneChangedValue(benchmark::State& state) {
    TemporaryFolder folder;
    const Values values;
    engine::PreferenceStore store(folder.Path() / "preferences.db");
    store.SetString("LevelsModel", values.Text[1]);
    store.Save();
    std::size_t round = 0;
    for (auto _ : state) {
        store.SetString("LevelsModel", values.Text[round++ & 1]);
        store.Save();
    }
}
BENCHMARK(BM_PreferenceStoreSaveOneChangedValue)->Unit(benchmark::kMicrosecond);

void BM_HandWrittenSqliteSaveOneChangedValue(benchmark::State& state) {
    TemporaryFolder folder;
    const Values values;
    sqlite3* database = nullptr;
    Check(sqlite3_open((folder.Path() / "hand-written.db").c_str(), &database), SQLITE_OK, database);
    Check(sqlite3_exec(database,
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; "
                       "CREATE TABLE preferences (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
                       "WITHOUT ROWID",
                       nullptr, nullptr, nullptr),
          SQLITE_OK, database);
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* commit = nullptr;
    Check(sqlite3_prepare_v2(database, "BEGIN", -1, &begin, nullptr), SQLITE_OK, database);
    Check(sqlite3_prepare_v2(database, "INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?1, ?2, ?3)", -1,
                             &upsert, nullptr),
          SQLITE_OK, database);
    Check(sqlite3_prepare_v2(database, "COMMIT", -1, &commit, nullptr), SQLITE_OK, database);
    const auto save = [&](const std::string& value) {
        Check(sqlite3_step(begin), SQLITE_DONE, database);
        sqlite3_reset(begin);
        sqlite3_bind_text(upsert, 1, "LevelsModel", -1, SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, 0);
        sqlite3_bind_text(upsert, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
        Check(sqlite3_step(upsert), SQLITE_DONE, database);
        sqlite3_reset(upsert);
        Check(sqlite3_step(commit), SQLITE_DONE, database);
        sqlite3_reset(commit);
    };
    save(values.Text[1]);
    std::size_t round = 0;
    for (auto _ : state) save(values.Text[round++ & 1]);
    sqlite3_finalize(begin);
    sqlite3_finalize(upsert);
    sqlite3_finalize(commit);
    sqlite3_close(database);
}
BENCHMARK(BM_HandWrittenSqliteSaveOneChangedValue)->Unit(benchmark::kMicrosecond);

void BM_PreferenceStoreSaveNothingChanged(benchmark::State& state) {
    TemporaryFolder folder;
    const Values values;
    engine::PreferenceStore store(folder.Path() / "preferences.db");
    store.SetString("LevelsModel", values.Text[0]);
    store.Save();
    for (auto _ : state) {
        store.SetString("LevelsModel", values.Text[0]);  // the value it already holds
        store.Save();
    }
}
BENCHMARK(BM_PreferenceStoreSaveNothingChanged);

}  // namespace
