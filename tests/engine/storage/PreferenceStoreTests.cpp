/*
 * Checks a store of typed preferences kept in an SQLite file: round trips, deletes, batches,
 * change tracking, failed saves, damaged or unwritable files, and kills during a save. The usual
 * path is to change a store in memory, save it, and open a second store or a plain SQLite
 * connection on the same file to see what reached the disk. The plain connection also causes
 * trouble on purpose, by holding a lock or adding a trigger. Work that needs another user id or
 * ends in a kill runs in a forked child, which reports to the test through a pipe.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/storage/PreferenceStore.h"
#include "support/ConsoleCapture.h"
#include "support/DescribedProduct.h"
#include "support/EnvironmentGuard.h"
#include "support/TempFolder.h"
#include "util/Errors.h"

namespace engine {
namespace {

using testsupport::EnvironmentGuard;

using TemporaryFolder = testsupport::TempFolder;

namespace fs = std::filesystem;

/// The user and group id of nobody, whom file permissions apply to.
constexpr uid_t Nobody = 65534;

/// A plain SQLite connection of the test's own, beside the store's.
class Connection {
public:
    explicit Connection(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &_database) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(_database));
    }
    ~Connection() { sqlite3_close(_database); }
    // The destructor closes the raw handle, so a copy would close it a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Execute(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(_database, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // SQLite allocates this message and it has to be released with sqlite3_free, so the
            // text is copied before it is freed and thrown. The pointer can stay null, in which
            // case "?" takes its place.
            const std::string message = error == nullptr ? "?" : error;
            sqlite3_free(error);
            throw std::runtime_error(sql + ": " + message);
        }
    }

    /// The first column of the first row, as text; nothing when there is no row.
    std::optional<std::string> Query(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(_database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sql + ": " + sqlite3_errmsg(_database));
        }
        std::optional<std::string> result;
        const int stepped = sqlite3_step(statement);
        if (stepped == SQLITE_ROW) {
            // The text belongs to the statement and is gone after the finalize below, so it is
            // copied into `result`. An SQL NULL comes as a null pointer and becomes an empty
            // string, which stays distinct from having no row.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            result = text == nullptr ? "" : text;
        }
        sqlite3_finalize(statement);
        // Checked only after the finalize, so the statement is released on the failing path too.
        // SQLITE_DONE means that there was no row and is not an error.
        if (stepped != SQLITE_ROW && stepped != SQLITE_DONE) throw std::runtime_error(sql + ": step failed");
        return result;
    }

private:
    sqlite3* _database = nullptr;
};

// GoogleTest builds a new fixture object for each test, so each one gets its own folder. `File`
// only names a path in it; the database appears once a store is opened there.
class PreferenceStoreTest : public ::testing::Test {
protected:
    fs::path File() const { return _folder.Path() / "preferences.db"; }

    TemporaryFolder _folder;
};

using Stored = std::variant<std::string, std::int32_t, float>;

// Just one of the three `get_if` calls yields a pointer, so the type held by the variant decides
// which setter runs and thereby the type stored under the key.
void Put(PreferenceStore& store, const std::string& key, const Stored& value) {
    if (const auto* text = std::get_if<std::string>(&value)) store.SetString(key, *text);
    if (const auto* number = std::get_if<std::int32_t>(&value)) store.SetInt(key, *number);
    if (const auto* number = std::get_if<float>(&value)) store.SetFloat(key, *number);
}

TEST_F(PreferenceStoreTest, EveryTypeRoundTripsExactlyThroughTheFile) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The values sit at the edges of their types. The string with a NUL is built with an explicit
    // length, or it would end at the NUL. Minus zero and NaN are floats that an ordinary
    // comparison cannot check.
    const std::vector<std::pair<std::string, Stored>> cases = {
        {"LevelsModel", std::string(R"({"levels":[{"id":1,"stars":3}],"name":"Zoë 🏁"})")},
        {"empty", std::string()},
        {"with NUL", std::string("a\0b", 3)},
        {"large", std::string(200'000, 'x')},
        {"CoinsModel", std::int32_t{250}},
        {"int min", std::numeric_limits<std::int32_t>::min()},
        {"int max", std::numeric_limits<std::int32_t>::max()},
        {"minus one", std::int32_t{-1}},
        {"tenth", 0.1f},
        {"negative zero", -0.0f},
        {"largest", std::numeric_limits<float>::max()},
        {"smallest subnormal", std::numeric_limits<float>::denorm_min()},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"minus infinity", -std::numeric_limits<float>::infinity()},
        {"nan", nan},
    };
    // Folders that do not exist yet are created.
    const fs::path file = _folder.Path() / "a" / "b" / "preferences.db";
    {
        // Leaving this scope closes the store, so the second one below has to read the values from
        // the file.
        PreferenceStore store(file);
        for (const auto& [key, value] : cases) Put(store, key, value);
        store.Save();
    }
    PreferenceStore store(file);
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key);
        if (const auto* text = std::get_if<std::string>(&value)) {
            EXPECT_EQ(store.GetString(key, "default"), *text);
        } else if (const auto* number = std::get_if<std::int32_t>(&value)) {
            // The default differs from the stored number in its lowest bit, so falling back to it
            // would be noticed: for 250 the default is 251.
            EXPECT_EQ(store.GetInt(key, *number ^ 1), *number);
        } else {
            const float expected = std::get<float>(value);
            // The default must not look like the expected value: NaN serves for ordinary numbers,
            // and 1.0 where NaN itself is expected.
            const float actual = store.GetFloat(key, std::isnan(expected) ? 1.0f : nan);
            // Compares bit patterns, because 0.0 == -0.0 is true and NaN == NaN is false.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(actual), std::bit_cast<std::uint32_t>(expected)) << actual;
        }
    }
}

TEST_F(PreferenceStoreTest, MissingKeysAndKeysOfAnotherTypeGiveTheDefault) {
    {
        PreferenceStore store(File());
        // A string that looks like a number: GetInt must still give 0 for it and not 5, since the
        // getters do not convert between types.
        store.SetString("LevelsModel", "5");
        store.SetInt("CoinsModel", 250);
        store.SetFloat("volume", 0.5f);
        store.SetString("AppId", "replaced");
        store.SetInt("AppId", 7);  // a set replaces the type too
        store.Save();
    }
    PreferenceStore store(File());
    struct Case {
        std::string key;
        bool isString, isInt, isFloat;
    };
    for (const Case& c : {Case{"LevelsModel", true, false, false}, Case{"CoinsModel", false, true, false},
                          Case{"volume", false, false, true}, Case{"AppId", false, true, false},
                          Case{"missing", false, false, false}}) {
        SCOPED_TRACE(c.key);
        // HasKey does not depend on the type, so it is true even for a key that two of the three
        // getters answer with their default.
        EXPECT_EQ(store.HasKey(c.key), c.isString || c.isInt || c.isFloat);
        if (!c.isString) {
            EXPECT_EQ(store.GetString(c.key), "");
            EXPECT_EQ(store.GetString(c.key, "fallback"), "fallback");
        }
        if (!c.isInt) {
            EXPECT_EQ(store.GetInt(c.key), 0);
            EXPECT_EQ(store.GetInt(c.key, -9), -9);
        }
        if (!c.isFloat) {
            EXPECT_EQ(store.GetFloat(c.key), 0.0f);
            EXPECT_EQ(store.GetFloat(c.key, 2.5f), 2.5f);
        }
    }
    EXPECT_EQ(store.GetString("LevelsModel", "fallback"), "5");
    EXPECT_EQ(store.GetInt("AppId", -9), 7);
}

TEST_F(PreferenceStoreTest, DeletesReachTheFileOnlyWhenSaved) {
    {
        PreferenceStore store(File());
        store.SetInt("a", 1);
        store.SetInt("b", 2);
        store.SetString("c", "three");
        store.Save();
    }
    PreferenceStore store(File());

    store.DeleteKey("a");
    // Deleting a key that does not exist is no error.
    store.DeleteKey("never there");
    EXPECT_FALSE(store.HasKey("a"));
    // A temporary store on the same file shows what is on disk at this moment. It has no changes
    // of its own, so it writes nothing when it is destroyed.
    EXPECT_TRUE(PreferenceStore(File()).HasKey("a"));
    store.Save();
    EXPECT_FALSE(PreferenceStore(File()).HasKey("a"));
    EXPECT_EQ(PreferenceStore(File()).GetInt("b"), 2);

    store.DeleteAll();
    store.SetInt("d", 4);  // set after the delete-all: kept
    EXPECT_FALSE(store.HasKey("b"));
    EXPECT_FALSE(store.HasKey("c"));
    {
        PreferenceStore other(File());
        EXPECT_TRUE(other.HasKey("b"));
        EXPECT_TRUE(other.HasKey("c"));
        EXPECT_FALSE(other.HasKey("d"));
    }
    // The delete-all and the later set go out in the same save and have to keep their order: b and
    // c disappear, d stays.
    store.Save();
    PreferenceStore reopened(File());
    EXPECT_FALSE(reopened.HasKey("b"));
    EXPECT_FALSE(reopened.HasKey("c"));
    EXPECT_EQ(reopened.GetInt("d"), 4);
}

TEST_F(PreferenceStoreTest, ABatchWritesItsSavesTogetherAtTheOutermostCommit) {
    PreferenceStore store(File());
    int saves = 0;
    store.Saved().Subscribe([&] { ++saves; });
    // Reads through a fresh store, so it sees the file and not the pending values of `store`. The
    // -1 marks a key that is not there.
    const auto onFile = [&](const std::string& key) { return PreferenceStore(File()).GetInt(key, -1); };

    {
        PreferenceStore::SaveBatch outer(store);
        store.SetInt("coins", 50);
        // Inside a batch this neither writes to the file nor raises `Saved`; both wait for the
        // outermost commit.
        store.Save();
        {
            PreferenceStore::SaveBatch inner(store);
            store.SetInt("skins", 2);
            store.Save();
            // An inner commit leaves the writing to the outer batch, as the checks below show.
            inner.Commit();
        }
        EXPECT_EQ(onFile("coins"), -1) << "nothing reaches the file before the outermost commit";
        EXPECT_EQ(onFile("skins"), -1);
        EXPECT_EQ(saves, 0);
        outer.Commit();
        EXPECT_EQ(onFile("coins"), 50);
        EXPECT_EQ(onFile("skins"), 2);
        EXPECT_EQ(saves, 1) << "one transaction for the whole batch";
        // A repeated commit has nothing left to write, so `Saved` is not raised again.
        outer.Commit();
        EXPECT_EQ(saves, 1);
    }

    // A batch that an error leaves writes nothing; its changes go with the next save.
    try {
        // The exception unwinds this batch without a commit. The value 10 then remains in memory
        // as an unsaved change, while the file still holds 50.
        PreferenceStore::SaveBatch failed(store);
        store.SetInt("coins", 10);
        store.Save();
        throw std::runtime_error("the action failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(onFile("coins"), 50);
    EXPECT_TRUE(store.HasUnsavedChanges());
    store.Save();
    EXPECT_EQ(onFile("coins"), 10);

    // A commit that cannot write raises and keeps the changes for the next save.
    store.SetBusyTimeout(std::chrono::milliseconds(0));
    Connection other(File());
    // Takes the write lock at once and not at the first write, so the commit below finds the
    // database locked. With a busy timeout of zero it fails without waiting.
    other.Execute("BEGIN EXCLUSIVE");
    PreferenceStore::SaveBatch locked(store);
    store.SetInt("coins", 5);
    EXPECT_THROW(locked.Commit(), PreferenceStoreException);
    other.Execute("ROLLBACK");
    EXPECT_TRUE(store.HasUnsavedChanges());
    // The `locked` batch is still in scope, but its failed commit no longer holds saves back: this
    // one goes straight to the file.
    store.Save();
    EXPECT_EQ(onFile("coins"), 5);
    // The three are the outer commit, the save after the failed action and the save just above.
    // The commit that failed did not raise `Saved`.
    EXPECT_EQ(saves, 3);
}

TEST_F(PreferenceStoreTest, SaveWithNothingChangedTouchesNothing) {
    {
        PreferenceStore seed(File());
        seed.SetInt("CoinsModel", 250);
        seed.SetString("LevelsModel", R"({"level":3})");
        seed.SetFloat("volume", 0.5f);
        seed.Save();
    }
    PreferenceStore store(File());
    store.SetBusyTimeout(std::chrono::milliseconds(0));
    Connection other(File());
    // SQLite changes this number for a connection when a different connection has modified the
    // database. It means something only in comparison with an earlier reading on the same
    // connection, so all readings go through `other`.
    const auto dataVersion = [&] { return other.Query("PRAGMA data_version").value(); };
    const std::string before = dataVersion();

    // While another connection holds the write lock, a save that began a transaction would fail.
    other.Execute("BEGIN EXCLUSIVE");
    store.Save();  // freshly opened
    // This and the next two sets repeat the seeded values, so they must not count as changes.
    store.SetInt("CoinsModel", 250);
    store.SetString("LevelsModel", R"({"level":3})");
    store.SetFloat("volume", 0.5f);
    // A key that is set and deleted again before a save leaves the state as the file has it, so
    // there is nothing to write.
    store.SetInt("scratch", 1);
    store.DeleteKey("scratch");
    store.DeleteKey("missing");
    EXPECT_FALSE(store.HasUnsavedChanges());
    EXPECT_NO_THROW(store.Save());
    other.Execute("ROLLBACK");
    EXPECT_EQ(dataVersion(), before);

    // A real change does reach the file, which the other connection notices.
    store.SetInt("CoinsModel", 251);
    store.Save();
    EXPECT_NE(dataVersion(), before);
    // Read again because the write above has moved the number; the save that follows has nothing
    // to write and must leave it alone.
    const std::string afterWrite = dataVersion();
    store.Save();
    EXPECT_EQ(dataVersion(), afterWrite);
}

TEST_F(PreferenceStoreTest, OnlyASetThatAltersTheStoredValueIsAChange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string name;
        Stored first, second;
        bool changes;
    };
    // A change is judged by type and bit pattern, not by numeric equality. Setting NaN again is
    // none although NaN != NaN, while going from 0.0 to -0.0 is one although the two compare
    // equal, and so is going from the int 5 to the float 5.
    const std::vector<Case> cases = {
        {"same string", std::string("{}"), std::string("{}"), false},
        {"other string", std::string("{}"), std::string("{ }"), true},
        {"same int", std::int32_t{5}, std::int32_t{5}, false},
        {"same float", 0.5f, 0.5f, false},
        {"NaN again", nan, nan, false},
        {"zero to minus zero", 0.0f, -0.0f, true},
        {"int to float of the same number", std::int32_t{5}, 5.0f, true},
        {"string to int", std::string("5"), std::int32_t{5}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a file of its own, so it starts without the key.
        const fs::path file = _folder.Path() / (c.name + ".db");
        PreferenceStore store(file);
        Put(store, "key", c.first);
        store.Save();
        Put(store, "key", c.second);
        EXPECT_EQ(store.HasUnsavedChanges(), c.changes);
        store.Save();
        PreferenceStore reopened(file);
        // The defaults passed in these branches are values that no case stores second, so a
        // missing key cannot pass for a correct one.
        if (const auto* number = std::get_if<float>(&c.second)) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(reopened.GetFloat("key", 1.0f)),
                      std::bit_cast<std::uint32_t>(*number));
        } else if (const auto* number = std::get_if<std::int32_t>(&c.second)) {
            EXPECT_EQ(reopened.GetInt("key", -1), *number);
        } else {
            EXPECT_EQ(reopened.GetString("key", "absent"), std::get<std::string>(c.second));
        }
    }
}

TEST_F(PreferenceStoreTest, AFailedSaveRaisesWritesNothingAndKeepsTheChangesForTheNextSave) {
    struct Fault {
        std::string name;
        std::string sqliteMessage;
        // `begin` makes the store's next save fail and `end` lifts the fault, so that the same
        // store can then save successfully.
        std::function<void(Connection&)> begin;
        std::function<void(Connection&)> end;
    };
    const std::vector<Fault> faults = {
        // Another connection holds the write lock.
        {"locked", "database is locked", [](Connection& c) { c.Execute("BEGIN EXCLUSIVE"); },
         [](Connection& c) { c.Execute("ROLLBACK"); }},
        // The second of the two rows is refused inside the transaction, after the first was written.
        {"refused row", "refused",
         [](Connection& c) {
             // The trigger is part of the database file, so it also acts on the store's
             // connection. RAISE(ABORT) undoes only the refused statement and leaves the
             // transaction open; the row written before it disappears only if the save rolls back.
             c.Execute(
                 "CREATE TRIGGER refuse BEFORE INSERT ON preferences WHEN NEW.key = 'savedconfigs' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
         },
         [](Connection& c) { c.Execute("DROP TRIGGER refuse"); }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        const fs::path file = _folder.Path() / (fault.name + ".db");
        {
            PreferenceStore seed(file);
            seed.SetInt("CoinsModel", 1);
            seed.SetInt("old", 1);
            seed.Save();
        }
        PreferenceStore store(file);
        // Keeps the locked case short: the save gives up after about 10 ms of waiting for the
        // lock.
        store.SetBusyTimeout(std::chrono::milliseconds(10));
        Connection other(file);
        // Reads the raw column as text, which is why it is compared with "1" and "2" below.
        const auto fileCoins = [&] { return other.Query("SELECT value FROM preferences WHERE key = 'CoinsModel'"); };

        fault.begin(other);
        // One save gets an update, an insert and a delete, so a partial write would show in at
        // least one of them.
        store.SetInt("CoinsModel", 2);
        store.SetString("savedconfigs", "{}");
        store.DeleteKey("old");
        try {
            store.Save();
            ADD_FAILURE() << "the save did not fail";
        } catch (const PreferenceStoreException& error) {
            EXPECT_NE(std::string(error.what()).find(fault.sqliteMessage), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
        }
        EXPECT_TRUE(store.HasUnsavedChanges());
        // The failed save does not take the new value back in memory; only the file stays behind.
        EXPECT_EQ(store.GetInt("CoinsModel"), 2);
        fault.end(other);
        // The refused row came after this one had been written, so finding the old 1 shows that
        // the whole transaction was undone.
        EXPECT_EQ(fileCoins(), "1");
        EXPECT_TRUE(other.Query("SELECT 1 FROM preferences WHERE key = 'old'").has_value());

        // No set or delete is repeated here, so what this save writes can only be the changes kept
        // from the failed one.
        store.Save();
        EXPECT_FALSE(store.HasUnsavedChanges());
        EXPECT_EQ(fileCoins(), "2");
        PreferenceStore reopened(file);
        EXPECT_EQ(reopened.GetString("savedconfigs", "absent"), "{}");
        EXPECT_FALSE(reopened.HasKey("old"));
    }
}

TEST_F(PreferenceStoreTest, TheDestructorSavesAndReportsAFailureInsteadOfThrowing) {
    {
        // Save is not called in this scope, so leaving it has to write both values.
        PreferenceStore store(File());
        store.SetString("savedconfigs", R"({"music":false})");
        store.SetInt("lastBuildVersionKey", 12);
    }
    {
        PreferenceStore reopened(File());
        EXPECT_EQ(reopened.GetString("savedconfigs"), R"({"music":false})");
        EXPECT_EQ(reopened.GetInt("lastBuildVersionKey"), 12);
    }

    testsupport::ConsoleCapture log;
    Connection other(File());
    {
        PreferenceStore store(File());
        store.SetBusyTimeout(std::chrono::milliseconds(10));
        store.SetInt("lastBuildVersionKey", 13);
        // Taken while the store has an unsaved change and held past the end of the scope, so the
        // save in the destructor runs into the lock. An exception leaving the destructor would end
        // the whole process, hence the check for a logged error.
        other.Execute("BEGIN EXCLUSIVE");
    }
    other.Execute("ROLLBACK");
    const std::vector<std::string> errors = log.Of(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(File().string()), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("database is locked"), std::string::npos) << errors[0];
    // The 13 existed only in the destroyed store, so unlike after a failed Save there is nothing
    // left to retry and the file keeps 12.
    EXPECT_EQ(PreferenceStore(File()).GetInt("lastBuildVersionKey"), 12);
}

TEST_F(PreferenceStoreTest, OpeningWhatCannotBeADatabaseRaisesAnErrorNamingThePath) {
    const fs::path notADatabase = _folder.Path() / "notes.txt";
    std::ofstream(notADatabase) << "These are notes, not a database. They are long enough to fill a header page.\n";
    const fs::path aFolder = _folder.Path() / "folder";
    fs::create_directory(aFolder);

    struct Case {
        std::string name;
        fs::path file;
        std::string mentions;
    };
    // In the first case the folder "data" cannot be made, because its parent is a regular file;
    // the message has to name that folder. In the second case the path of the database is itself a
    // folder.
    for (const Case& c :
         {Case{"under a regular file", notADatabase / "data" / "preferences.db", (notADatabase / "data").string()},
          Case{"a folder", aFolder, aFolder.string()}}) {
        SCOPED_TRACE(c.name);
        try {
            PreferenceStore store(c.file);
            ADD_FAILURE() << "opened";
        } catch (const PreferenceStoreException& error) {
            EXPECT_NE(std::string(error.what()).find(c.mentions), std::string::npos) << error.what();
        }
    }
    // An empty path is a mistake of the caller, so it raises a different exception type than a
    // path that cannot be opened.
    EXPECT_THROW(PreferenceStore(fs::path()), util::ArgumentException);
}

// Gives an empty string for a file that does not exist, because the stream then yields no
// characters. The read-only test below relies on this for its missing file.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("could not write " + file.string());
}

// Appends to the whole name, as SQLite does for its side files: preferences.db becomes
// preferences.db-wal. Replacing the extension would lose the ".db".
fs::path WithSuffix(const fs::path& file, const std::string& suffix) { return fs::path(file.string() + suffix); }

/// The names of the entries of `folder`.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

/// The second in the name of a moved-aside store, "preferences.damaged-<yyyymmdd>T<hhmmss>Z.db"
/// with "-<n>" before ".db" when that name was taken; none for another name.
std::optional<std::chrono::system_clock::time_point> MovedAsideAt(const std::string& name) {
    const std::string prefix = "preferences.damaged-";
    const std::string extension = ".db";
    // The length of <yyyymmdd>T<hhmmss>Z: 8 + 1 + 6 + 1.
    constexpr std::size_t StampSize = 16;
    // The moved side files end in .db-wal and .db-shm, so they fail the second test and are not
    // taken for moved stores.
    if (name.rfind(prefix, 0) != 0 || !name.ends_with(extension)) return std::nullopt;
    // Without this check the subtraction below could wrap around for a short name, since the sizes
    // are unsigned.
    if (name.size() < prefix.size() + StampSize + extension.size()) return std::nullopt;
    // What stands between the stamp and the extension: nothing in
    // preferences.damaged-20260307T100502Z.db, and "-2" in
    // preferences.damaged-20260307T100502Z-2.db.
    const std::string taken =
        name.substr(prefix.size() + StampSize, name.size() - prefix.size() - StampSize - extension.size());
    const auto digits = [](const std::string& text) {
        // `all_of` is true for an empty range, so emptiness is tested separately; this is what
        // refuses a lone "-".
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!taken.empty() && (taken[0] != '-' || !digits(taken.substr(1)))) return std::nullopt;
    std::tm utc{};
    std::istringstream stamp(name.substr(prefix.size(), StampSize));
    stamp >> std::get_time(&utc, "%Y%m%dT%H%M%SZ");
    if (stamp.fail()) return std::nullopt;
    // `timegm` reads the fields as UTC, in line with the Z in the name; `mktime` would apply the
    // local time zone.
    return std::chrono::system_clock::from_time_t(timegm(&utc));
}

/// What a run killed after a save leaves behind: the database file as it is on disk, and the
/// write-ahead log and its index, which hold the last save that has not reached the file yet.
struct LeftBehind {
    std::string database;
    std::string wal;
    std::string shm;
};

/// Leaves a store at `file` with a value long enough to span several pages, and returns the files
/// as a kill right after the next save would leave them.
LeftBehind KilledAfterASave(const fs::path& file) {
    {
        PreferenceStore seed(file);
        seed.SetString("savedconfigs", std::string(40'000, 'c'));
        seed.SetInt("CoinsModel", 1);
        seed.Save();
    }
    // Closing the seeding store, as the last connection, made SQLite move its log into the
    // database file. The file therefore holds the seeded values, and only the save below is left
    // in the new log.
    PreferenceStore store(file);
    store.SetInt("CoinsModel", 2);
    store.Save();
    // The files are read while the store is still open. Its destruction would bring the log into
    // the database file and remove the side files.
    return {ReadBytes(file), ReadBytes(WithSuffix(file, "-wal")), ReadBytes(WithSuffix(file, "-shm"))};
}

TEST_F(PreferenceStoreTest, ADamagedFileIsMovedAsideWithItsSideFilesAndAnEmptyStoreTakesItsPlace) {
    const fs::path file = File();
    const LeftBehind left = KilledAfterASave(file);
    ASSERT_FALSE(left.wal.empty());
    ASSERT_FALSE(left.shm.empty());
    // An SQLite header keeps the page size in bytes 16 and 17, high byte first: 0x10 and 0x00 give
    // 4096. The casts to unsigned char keep bytes from 0x80 upwards from turning negative.
    const std::size_t pageSize =
        std::size_t{static_cast<unsigned char>(left.database[16])} << 8 | static_cast<unsigned char>(left.database[17]);
    ASSERT_GT(left.database.size(), 4 * pageSize);

    std::string notes;
    while (notes.size() < pageSize) notes += "These are notes, not a database. ";
    std::string malformed = left.database;
    // The first two pages stay intact, header included, so the file still looks like a database
    // and the damage lies further in.
    std::fill(malformed.begin() + static_cast<std::ptrdiff_t>(2 * pageSize), malformed.end(), '\xff');
    const std::string truncated = left.database.substr(0, left.database.size() / 2);
    struct Case {
        std::string name;
        std::string database;
        std::string sqliteMessage;
    };
    const std::vector<Case> cases = {
        {"not a database", notes, "file is not a database"},
        {"malformed image", malformed, "database disk image is malformed"},
        {"truncated", truncated, "database disk image is malformed"},
    };

    // Every case leaves its damaged files in the same folder, so the later ones find the
    // time-stamped names taken.
    std::map<std::string, std::string> movedBytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, c.database);
        // Each case gets the same log and index beside its damaged file, so that there are side
        // files to move.
        WriteBytes(WithSuffix(file, "-wal"), left.wal);
        WriteBytes(WithSuffix(file, "-shm"), left.shm);
        const std::set<std::string> before = Names(_folder.Path());
        // The names carry whole seconds, so the lower bound is cut down to the second too. A move
        // at 10:05:02.3 in a case begun at 10:05:02.1 is stamped 10:05:02, which would otherwise
        // seem too early.
        const auto notBefore = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());

        testsupport::ConsoleCapture log;
        {
            PreferenceStore store(file);
            EXPECT_FALSE(store.HasKey("CoinsModel"));
            EXPECT_FALSE(store.HasKey("savedconfigs"));
            store.SetInt("CoinsModel", 5);
            store.Save();
        }
        EXPECT_EQ(PreferenceStore(file).GetInt("CoinsModel"), 5) << "the empty store keeps what is saved in it";
        const auto notAfter = std::chrono::system_clock::now();

        std::set<std::string> added;
        for (const std::string& name : Names(_folder.Path())) {
            // `before` holds the files moved by earlier cases as well as those just written, so
            // only names that appeared during this case are left.
            if (before.count(name) == 0) added.insert(name);
        }
        std::string moved;
        for (const std::string& name : added) {
            const auto stamp = MovedAsideAt(name);
            // Side files give no stamp and are passed over here; the comparison of the whole set
            // below accounts for them.
            if (!stamp) continue;
            EXPECT_TRUE(moved.empty()) << "moved twice: " << moved << " and " << name;
            moved = name;
            EXPECT_GE(*stamp, notBefore) << name;
            EXPECT_LE(*stamp, notAfter) << name;
        }
        ASSERT_FALSE(moved.empty()) << "nothing moved aside";
        // SQLite looks for a log under the name of its database, so the side files have to take
        // the new name with their old endings.
        EXPECT_EQ(added, (std::set<std::string>{moved, moved + "-wal", moved + "-shm"}))
            << "the side files go with the file, and none of them stays beside the new store";
        const fs::path movedFile = _folder.Path() / moved;
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both files in full on a
        // mismatch.
        EXPECT_TRUE(ReadBytes(movedFile) == c.database) << "the damaged file is moved as it was found";
        EXPECT_TRUE(ReadBytes(WithSuffix(movedFile, "-wal")) == left.wal) << "its log goes with it";
        movedBytes[moved] = c.database;
        // Goes through the files of earlier cases again. Moves within the same second want the
        // same name, and a rename onto an existing file would destroy the older copy.
        for (const auto& [name, bytes] : movedBytes) {
            EXPECT_TRUE(ReadBytes(_folder.Path() / name) == bytes) << name << " is kept as it was";
        }

        const std::vector<std::string> errors = log.Of(LogType::Error);
        // One error has to tell the whole story: the old path, the new path and SQLite's reason.
        ASSERT_EQ(errors.size(), 1u);
        for (const std::string& part : {file.string(), movedFile.string(), c.sqliteMessage}) {
            EXPECT_NE(errors[0].find(part), std::string::npos) << errors[0];
        }
        EXPECT_TRUE(log.Of(LogType::Warning).empty());
    }
}

/// Runs `body` in a child process to which file permissions apply (as the user nobody when the
/// tests run as root) and returns the text it produced.
std::string InUnprivilegedProcess(const std::function<std::string()>& body) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        close(ends[0]);
        std::string result;
        try {
            // The order matters: the supplementary groups and the group id have to go while the
            // process is still root, since after `setuid` it may no longer change them. When the
            // tests do not run as root, the first condition is false and `body` runs as the
            // current user.
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0)) {
                result = "could not leave root";
            } else {
                result = body();
            }
        } catch (const std::exception& error) {
            // An exception must not leave this block, or the child would carry on with the
            // parent's tests; it is turned into text for the parent instead.
            result = std::string("escaped: ") + error.what();
        }
        const ssize_t written = write(ends[1], result.data(), result.size());
        // `_exit` skips the exit handlers and the flushing of buffers copied from the parent,
        // which could print the parent's pending output twice.
        _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    // The parent has to give up its copy of the write end, or the loop below would wait for an end
    // of file that does not come.
    close(ends[1]);
    std::string result;
    char buffer[4096];
    // Reads to the end before waiting for the child. The other way round, a child with more text
    // than the pipe holds would block in `write` while the parent waited for it to exit.
    for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) > 0;) result.append(buffer, count);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        result += " (the child failed, status " + std::to_string(status) + ")";
    return result;
}

TEST_F(PreferenceStoreTest, AReadOnlyFolderOrFileIsRefusedAndNothingIsMoved) {
    const bool root = geteuid() == 0;
    // The user nobody has to pass through this folder to reach those of the cases. The execute bit
    // for others allows that without letting them list it.
    if (root) fs::permissions(_folder.Path(), fs::perms::owner_all | fs::perms::others_exec);
    const std::string notes = "These are notes, not a database. They are long enough to fill a header page.\n";
    // Save is not called; the store's destructor writes the 7 when the lambda returns.
    const auto healthy = [](const fs::path& file) {
        PreferenceStore store(file);
        store.SetInt("CoinsModel", 7);
    };
    const auto damaged = [&](const fs::path& file) { WriteBytes(file, notes); };
    const auto readOnlyFile = [](const std::function<void(const fs::path&)>& make) {
        return [make](const fs::path& file) {
            // The file has to be made first, because its new mode forbids writing to it.
            make(file);
            fs::permissions(file, fs::perms::owner_read);
        };
    };
    // Without write permission on a folder no entry can be created, renamed or removed in it. That
    // blocks a new database and SQLite's side files as well as moving a damaged file aside.
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec;
    struct Case {
        std::string name;
        std::function<void(const fs::path& file)> prepare;
        fs::perms folderMode;
        std::vector<std::string> outcome;  // what the outcome says, in order
    };
    const std::vector<Case> cases = {
        {"damaged, in a read-only folder",
         damaged,
         readOnly,
         {"refused: Cannot open the preference store '<file>': file is not a database; it cannot be moved aside",
          "Permission denied"}},
        {"damaged and read-only",
         readOnlyFile(damaged),
         fs::perms::owner_all,
         {"refused: Cannot open the preference store '<file>': file is not a database"}},
        {"missing, in a read-only folder",
         [](const fs::path&) {},
         readOnly,
         {"refused: Cannot open the preference store '<file>': unable to open database file"}},
        {"healthy, in a read-only folder",
         healthy,
         readOnly,
         {"refused: Cannot open the preference store '<file>': attempt to write a readonly database"}},
        {"healthy and read-only",
         readOnlyFile(healthy),
         fs::perms::owner_all,
         {"opened: 7; save refused: Cannot save the preference store '<file>': attempt to write a readonly database"}},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        const fs::path folder = _folder.Path() / std::to_string(index);
        const fs::path file = folder / "preferences.db";
        fs::create_directory(folder);
        c.prepare(file);
        const std::set<std::string> names = Names(folder);
        // Empty for the case whose file is missing; the comparison at the end then expects it
        // still to be missing or empty.
        const std::string bytes = ReadBytes(file);
        if (root) {
            // The modes in the cases set the owner's bits, so the child's user has to own the
            // folder and the file for them to apply.
            for (const fs::path& path : {folder, file}) {
                if (fs::exists(path)) {
                    ASSERT_EQ(chown(path.c_str(), Nobody, Nobody), 0) << path;
                }
            }
        }
        // Set only now, because preparing the file needs a writable folder.
        fs::permissions(folder, c.folderMode);

        std::string outcome = InUnprivilegedProcess([&]() -> std::string {
            // Declared before the store and therefore destroyed after it. When a save is refused,
            // the store's destructor tries again and logs the failure, which this capture still
            // has to catch.
            testsupport::ConsoleCapture quiet;
            std::unique_ptr<PreferenceStore> store;
            try {
                // Creating the store through a pointer ends this try block with the opening, so a
                // failing save further down is not reported as a refused open.
                store = std::make_unique<PreferenceStore>(file);
            } catch (const PreferenceStoreException& error) {
                return std::string("refused: ") + error.what();
            }
            std::string result = "opened: " + std::to_string(store->GetInt("CoinsModel"));
            store->SetInt("CoinsModel", 8);
            try {
                store->Save();
                result += "; saved";
            } catch (const PreferenceStoreException& error) {
                result += std::string("; save refused: ") + error.what();
            }
            return result;
        });
        // Without write permission on the folder, an ordinary user could not delete what is in it
        // afterwards.
        fs::permissions(folder, fs::perms::owner_all);

        // The temporary path differs from run to run, so it is replaced by a fixed mark that the
        // cases can spell out. The loop ends because the mark does not contain the path.
        for (std::size_t at; (at = outcome.find(file.string())) != std::string::npos;) {
            outcome.replace(at, file.string().size(), "<file>");
        }
        std::size_t from = 0;
        for (const std::string& part : c.outcome) {
            // Each search starts where the previous part was found, so the parts have to appear in
            // order, with any text between them.
            from = outcome.find(part, from);
            if (from == std::string::npos) {
                ADD_FAILURE() << "no '" << part << "' in: " << outcome;
                break;
            }
        }
        EXPECT_EQ(ReadBytes(file), bytes);
        // SQLite may add its side files beside a read-only file; nothing else appears.
        for (const std::string& name : Names(folder)) {
            EXPECT_TRUE(names.count(name) == 1 || name == "preferences.db-wal" || name == "preferences.db-shm") << name;
        }
    }
}

TEST_F(PreferenceStoreTest, AnEmptyKeyIsAnArgumentError) {
    PreferenceStore store(File());
    const std::vector<std::pair<std::string, std::function<void()>>> operations = {
        {"GetString", [&] { store.GetString(""); }}, {"GetInt", [&] { store.GetInt(""); }},
        {"GetFloat", [&] { store.GetFloat(""); }},   {"SetString", [&] { store.SetString("", "x"); }},
        {"SetInt", [&] { store.SetInt("", 1); }},    {"SetFloat", [&] { store.SetFloat("", 1.0f); }},
        {"HasKey", [&] { store.HasKey(""); }},       {"DeleteKey", [&] { store.DeleteKey(""); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        try {
            operation();
            ADD_FAILURE() << "accepted an empty key";
        } catch (const util::ArgumentException& error) {
            EXPECT_EQ(error.ParamName(), "key");
        }
    }
    // The refused sets and the refused delete must not leave a pending change behind.
    EXPECT_FALSE(store.HasUnsavedChanges());
}

TEST(PreferenceStorePaths, TheStoreLivesInTheApplicationsDataFolder) {
    EnvironmentGuard guard({"TESTGAME_DATA_DIR"});
    const testsupport::DescribedProduct product;
    EnvironmentGuard::Set("TESTGAME_DATA_DIR", "/games/testgame-data");
    EXPECT_EQ(PreferenceStore::DefaultFile(), fs::path("/games/testgame-data/preferences.db"));
    ApplicationInfo::SetDataFolder("/srv/chosen");  // what --data-dir sets
    // The folder set here takes precedence over the environment variable, which still has its
    // value.
    EXPECT_EQ(PreferenceStore::DefaultFile(), fs::path("/srv/chosen/preferences.db"));
    // The chosen folder outlives this test because it is held for the whole process, so it is
    // cleared for the tests that follow.
    ApplicationInfo::SetDataFolder({});
}

TEST(PreferenceStorePaths, TheFileInAFolderGivenByHand) {
    EXPECT_EQ(PreferenceStore::FileIn("/srv/ovandrel"), fs::path("/srv/ovandrel/preferences.db"));
}

// The kill test: a child process saves in a loop and is killed with SIGKILL at a random moment;
// the file must be intact and hold the last reported save or the one after it.

/// A 1 KB text that differs for every counter value.
std::string Payload(std::int32_t counter) {
    std::string text;
    text.reserve(1024);
    while (text.size() < 1024) text += "save " + std::to_string(counter) + " of the progress; ";
    // The loop can overshoot by part of a phrase, so the text is cut to exactly 1024 characters.
    // The counter recurs throughout it, so a text mixed from two saves would match neither of
    // them.
    text.resize(1024);
    return text;
}

/// Saves forever, counting on from the stored counter, and writes each completed counter to
/// `progress`. Never returns.
[[noreturn]] void SaveUntilKilled(const fs::path& file, int progress) {
    try {
        PreferenceStore store(file);
        std::int32_t counter = store.GetInt("counter");
        // Counter and payload are written by the same save, so a mismatch means that only part of
        // one arrived. On the first run there is no payload yet, and the default makes the
        // comparison hold.
        if (store.GetString("payload", Payload(counter)) != Payload(counter)) _exit(4);
        for (;;) {
            ++counter;
            store.SetInt("counter", counter);
            store.SetString("payload", Payload(counter));
            store.Save();
            // Reported only after Save has returned, so a reported counter stands for a completed
            // save. A kill between the two steps leaves the file one ahead of the report.
            if (write(progress, &counter, sizeof counter) != sizeof counter) _exit(3);
        }
    } catch (...) {
        // Leaves the child without unwinding into the test runner it was forked from. The exit
        // codes tell the causes apart: 2 for an exception, 3 for a failed report, 4 for a
        // mismatched payload.
        _exit(2);
    }
}

// Adds nothing to the fixture, but gives the kill test a suite name of its own that a test filter
// can select or leave out.
class PreferenceStoreKillTest : public PreferenceStoreTest {};

/// The environment variable that replays the kill test's random choices with a seed it printed.
constexpr const char* KillTestSeedVariable = "OVANDREL_KILL_TEST_SEED";

TEST_F(PreferenceStoreKillTest, AKillDuringASaveLeavesTheLastCompletedSaveOrTheNext) {
    std::uint32_t seed = std::random_device{}();
    if (const char* given = std::getenv(KillTestSeedVariable)) {
        const std::string text = given;
        // Ten digits are enough for the largest seed, 4294967295, and few enough for `stoull` not
        // to overflow. A value such as 9999999999 passes here and is refused by the range check
        // below.
        const bool digits = !text.empty() && text.size() <= 10 &&
                            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        ASSERT_TRUE(digits && std::stoull(text) <= std::numeric_limits<std::uint32_t>::max())
            << KillTestSeedVariable << " is not a seed: '" << text << "'";
        seed = static_cast<std::uint32_t>(std::stoull(text));
    }
    const std::string replay = std::string(KillTestSeedVariable) + "=" + std::to_string(seed);
    std::cout << "[   SEED   ] " << seed << " (replay with " << replay << ")" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("seed " + std::to_string(seed) + ", replay with " + replay);
    // The seed repeats the thresholds and delays drawn below, but not how the system schedules the
    // two processes.
    std::mt19937 random(seed);
    // Carries the counter found in the file into the next round, where the child counts on from
    // it.
    std::int32_t stored = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            // Does not return, so the child cannot reach the parent's code below.
            SaveUntilKilled(File(), pipeEnds[1]);
        }
        // With this copy closed, a read reports the end of the pipe once the child is gone, which
        // stops the reading loops.
        close(pipeEnds[1]);

        // The threshold counts on from the last round. If that round left 201 and 150 is drawn
        // now, the child is killed after it has reported save 351.
        const std::int32_t killAfter = stored + std::uniform_int_distribution<std::int32_t>(150, 250)(random);
        std::int32_t reported = stored;
        std::string bytes;
        const auto readProgress = [&](int timeoutMs) {
            pollfd ready{pipeEnds[0], POLLIN, 0};
            // A timeout gives 0 and an error a negative number; both count as no progress.
            if (poll(&ready, 1, timeoutMs) <= 0) return false;
            char buffer[4096];
            const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
            if (count <= 0) return false;
            bytes.append(buffer, static_cast<std::size_t>(count));
            while (bytes.size() >= sizeof(std::int32_t)) {
                // Each complete counter overwrites the one before, so the newest remains. An
                // incomplete one stays in `bytes` until the rest arrives.
                std::memcpy(&reported, bytes.data(), sizeof reported);
                bytes.erase(0, sizeof reported);
            }
            return true;
        };
        bool alive = true;
        while (alive && reported < killAfter) alive = readProgress(30'000);
        if (alive) {
            // A random pause of up to 3 ms lets the kill fall at different points of the save
            // cycle and not always just after a report.
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        }
        // Also sent when the child has already ended. It remains a zombie until the `waitpid`
        // below, so its id cannot have passed to another process.
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Saves completed between the last read and the kill may still be waiting in the pipe.
        // Without draining it, `reported` would lag behind and the upper bound below could fail.
        // No timeout is needed, since the writer is dead.
        while (readProgress(0)) {
        }
        close(pipeEnds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped by itself, status " << status << ", after save " << reported;
        ASSERT_GE(reported, killAfter);

        {
            // The plain connection has to look first: opening a store on a damaged file moves that
            // file aside and starts an empty one, which would hide the damage.
            Connection check(File());
            EXPECT_EQ(check.Query("PRAGMA integrity_check"), "ok");
        }
        PreferenceStore store(File());
        stored = store.GetInt("counter", -1);
        // If 200 was the last report, the file may hold 200 or 201: save 201 may have been
        // completed without its report, but 202 cannot begin before 201 is reported.
        EXPECT_GE(stored, reported);
        EXPECT_LE(stored, reported + 1);
        EXPECT_EQ(store.GetString("payload"), Payload(stored));
        // The next round would build on the counter stored by this one, so its results would mean
        // little after a failure.
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace engine
