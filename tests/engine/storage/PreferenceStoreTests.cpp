#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/storage/PreferenceStore.h"
#include "support/DescribedProduct.h"
#include "support/EnvironmentGuard.h"
#include "support/TempFolder.h"
#include "util/Errors.h"

namespace engine {
namespace {

using testsupport::EnvironmentGuard;

using TemporaryFolder = testsupport::TempFolder;

namespace fs = std::filesystem;

/// A plain SQLite connection of the test's own, beside the store's.
class Connection {
public:
    explicit Connection(const fs::path& file) {
        if (sqlite3_open(file.c_str(), &_database) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(_database));
    }
    ~Connection() { sqlite3_close(_database); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Execute(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(_database, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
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
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            result = text == nullptr ? "" : text;
        }
        sqlite3_finalize(statement);
        if (stepped != SQLITE_ROW && stepped != SQLITE_DONE) throw std::runtime_error(sql + ": step failed");
        return result;
    }

private:
    sqlite3* _database = nullptr;
};

/// Collects the console's error lines while alive, without echoing them.
class ErrorLines {
public:
    ErrorLines() {
        ConsoleLog::SetEcho(false);
        _id = ConsoleLog::MessageReceived().Subscribe(
            [this](const std::string& message, const std::string&, LogType type) {
                if (type == LogType::Error) Lines.push_back(message);
            });
    }
    ~ErrorLines() {
        ConsoleLog::MessageReceived().Unsubscribe(_id);
        ConsoleLog::SetEcho(true);
    }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;

    std::vector<std::string> Lines;

private:
    ConsoleLog::MessageEvent::SubscriptionId _id = 0;
};

class PreferenceStoreTest : public ::testing::Test {
protected:
    fs::path File() const { return _folder.Path() / "preferences.db"; }

    TemporaryFolder _folder;
};

using Stored = std::variant<std::string, std::int32_t, float>;

void Put(PreferenceStore& store, const std::string& key, const Stored& value) {
    if (const auto* text = std::get_if<std::string>(&value)) store.SetString(key, *text);
    if (const auto* number = std::get_if<std::int32_t>(&value)) store.SetInt(key, *number);
    if (const auto* number = std::get_if<float>(&value)) store.SetFloat(key, *number);
}

TEST_F(PreferenceStoreTest, EveryTypeRoundTripsExactlyThroughTheFile) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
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
            EXPECT_EQ(store.GetInt(key, *number ^ 1), *number);
        } else {
            const float expected = std::get<float>(value);
            const float actual = store.GetFloat(key, std::isnan(expected) ? 1.0f : nan);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(actual), std::bit_cast<std::uint32_t>(expected)) << actual;
        }
    }
}

TEST_F(PreferenceStoreTest, MissingKeysAndKeysOfAnotherTypeGiveTheDefault) {
    {
        PreferenceStore store(File());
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
    store.DeleteKey("never there");
    EXPECT_FALSE(store.HasKey("a"));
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
    store.Save();
    PreferenceStore reopened(File());
    EXPECT_FALSE(reopened.HasKey("b"));
    EXPECT_FALSE(reopened.HasKey("c"));
    EXPECT_EQ(reopened.GetInt("d"), 4);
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
    const auto dataVersion = [&] { return other.Query("PRAGMA data_version").value(); };
    const std::string before = dataVersion();

    // While another connection holds the write lock, a save that began a transaction would fail.
    other.Execute("BEGIN EXCLUSIVE");
    store.Save();  // freshly opened
    store.SetInt("CoinsModel", 250);
    store.SetString("LevelsModel", R"({"level":3})");
    store.SetFloat("volume", 0.5f);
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
        const fs::path file = _folder.Path() / (c.name + ".db");
        PreferenceStore store(file);
        Put(store, "key", c.first);
        store.Save();
        Put(store, "key", c.second);
        EXPECT_EQ(store.HasUnsavedChanges(), c.changes);
        store.Save();
        PreferenceStore reopened(file);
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
        store.SetBusyTimeout(std::chrono::milliseconds(10));
        Connection other(file);
        const auto fileCoins = [&] { return other.Query("SELECT value FROM preferences WHERE key = 'CoinsModel'"); };

        fault.begin(other);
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
        EXPECT_EQ(store.GetInt("CoinsModel"), 2);
        fault.end(other);
        EXPECT_EQ(fileCoins(), "1");
        EXPECT_TRUE(other.Query("SELECT 1 FROM preferences WHERE key = 'old'").has_value());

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
        PreferenceStore store(File());
        store.SetString("savedconfigs", R"({"music":false})");
        store.SetInt("lastBuildVersionKey", 12);
    }
    {
        PreferenceStore reopened(File());
        EXPECT_EQ(reopened.GetString("savedconfigs"), R"({"music":false})");
        EXPECT_EQ(reopened.GetInt("lastBuildVersionKey"), 12);
    }

    ErrorLines errors;
    Connection other(File());
    {
        PreferenceStore store(File());
        store.SetBusyTimeout(std::chrono::milliseconds(10));
        store.SetInt("lastBuildVersionKey", 13);
        other.Execute("BEGIN EXCLUSIVE");
    }
    other.Execute("ROLLBACK");
    ASSERT_EQ(errors.Lines.size(), 1u);
    EXPECT_NE(errors.Lines[0].find(File().string()), std::string::npos) << errors.Lines[0];
    EXPECT_NE(errors.Lines[0].find("database is locked"), std::string::npos) << errors.Lines[0];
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
    for (const Case& c :
         {Case{"not a database", notADatabase, notADatabase.string()},
          Case{"under a regular file", notADatabase / "data" / "preferences.db", (notADatabase / "data").string()},
          Case{"a folder", aFolder, aFolder.string()}}) {
        SCOPED_TRACE(c.name);
        try {
            PreferenceStore store(c.file);
            ADD_FAILURE() << "opened";
        } catch (const PreferenceStoreException& error) {
            EXPECT_NE(std::string(error.what()).find(c.mentions), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(PreferenceStore(fs::path()), util::ArgumentException);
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
    EXPECT_FALSE(store.HasUnsavedChanges());
}

TEST(PreferenceStorePaths, TheStoreLivesInTheApplicationsDataFolder) {
    EnvironmentGuard guard({"TESTGAME_DATA_DIR"});
    const testsupport::DescribedProduct product;
    EnvironmentGuard::Set("TESTGAME_DATA_DIR", "/games/testgame-data");
    EXPECT_EQ(PreferenceStore::DefaultFile(), fs::path("/games/testgame-data/preferences.db"));
    ApplicationInfo::SetDataFolder("/srv/chosen");  // what --data-dir sets
    EXPECT_EQ(PreferenceStore::DefaultFile(), fs::path("/srv/chosen/preferences.db"));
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
    text.resize(1024);
    return text;
}

/// Saves forever, counting on from the stored counter, and writes each completed counter to
/// `progress`. Never returns.
[[noreturn]] void SaveUntilKilled(const fs::path& file, int progress) {
    try {
        PreferenceStore store(file);
        std::int32_t counter = store.GetInt("counter");
        if (store.GetString("payload", Payload(counter)) != Payload(counter)) _exit(4);
        for (;;) {
            ++counter;
            store.SetInt("counter", counter);
            store.SetString("payload", Payload(counter));
            store.Save();
            if (write(progress, &counter, sizeof counter) != sizeof counter) _exit(3);
        }
    } catch (...) {
        _exit(2);
    }
}

class PreferenceStoreKillTest : public PreferenceStoreTest {};

TEST_F(PreferenceStoreKillTest, AKillDuringASaveLeavesTheLastCompletedSaveOrTheNext) {
    std::mt19937 random(std::random_device{}());
    std::int32_t stored = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            SaveUntilKilled(File(), pipeEnds[1]);
        }
        close(pipeEnds[1]);

        const std::int32_t killAfter = stored + std::uniform_int_distribution<std::int32_t>(150, 250)(random);
        std::int32_t reported = stored;
        std::string bytes;
        const auto readProgress = [&](int timeoutMs) {
            pollfd ready{pipeEnds[0], POLLIN, 0};
            if (poll(&ready, 1, timeoutMs) <= 0) return false;
            char buffer[4096];
            const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
            if (count <= 0) return false;
            bytes.append(buffer, static_cast<std::size_t>(count));
            while (bytes.size() >= sizeof(std::int32_t)) {
                std::memcpy(&reported, bytes.data(), sizeof reported);
                bytes.erase(0, sizeof reported);
            }
            return true;
        };
        bool alive = true;
        while (alive && reported < killAfter) alive = readProgress(30'000);
        if (alive) {
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        }
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        while (readProgress(0)) {
        }
        close(pipeEnds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child stopped by itself, status " << status << ", after save " << reported;
        ASSERT_GE(reported, killAfter);

        {
            Connection check(File());
            EXPECT_EQ(check.Query("PRAGMA integrity_check"), "ok");
        }
        PreferenceStore store(File());
        stored = store.GetInt("counter", -1);
        EXPECT_GE(stored, reported);
        EXPECT_LE(stored, reported + 1);
        EXPECT_EQ(store.GetString("payload"), Payload(stored));
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace engine
