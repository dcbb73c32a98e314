/*
 * Checks which configuration text RemoteConfigsService applies when it is constructed, and what a
 * download then changes. The base fixture sets up a temporary folder with a built-in answer, a
 * preference store and an engine; the download fixture adds a loopback server and points both
 * addresses at it. A test stores or serves a text, constructs the service through Start, and for
 * downloads calls UpdateConfigs and runs engine frames in Await until the task leaves Pending. The
 * outcome is read from the service's records, the store and the captured console lines. Two tests
 * without a fixture cover the addresses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/ConfigEndpoints.h"
#include "config/JsonConventions.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/net/WebRequestPump.h"
#include "engine/storage/PreferenceStore.h"
#include "services/ConfigServer.h"
#include "support/ConsoleCapture.h"
#include "support/EnvironmentGuard.h"
#include "support/TempFolder.h"
#include "util/Errors.h"

namespace config {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

/// A document of an answer: its key, ident and JSON text.
struct Entry {
    // Member name under "data". It appears in error paths such as .data.two.data but does not
    // choose the record.
    std::string key;
    // Chooses the record to fill; two entries with different keys may carry the same ident.
    std::string ident;
    // A JSON document held as a string, so an answer is parsed in two steps: first the outer
    // object, then this text.
    std::string data;
};

/// The text of a server answer holding `entries` in order.
std::string Answer(const std::vector<Entry>& entries) {
    Json data = Json::object();
    for (const auto& entry : entries) {
        // Assigning by key means that a repeated key would overwrite the earlier entry. Tests that
        // need one ident twice therefore give the entries different keys.
        data[entry.key] = Json{{"ident", entry.ident}, {"projectIdent", "Ovandrel"}, {"data", entry.data}};
    }
    return JsonConventions::Dump(Json{{"data", data}});
}

std::string Common(const std::string& lastWord) {
    // The word is inserted without escaping, so it must not contain quotes or backslashes.
    return R"({"CountdownTimerConfig":{"CountdownSeconds":3,"LastWord":")" + lastWord + R"("},"BotTags":["Zip","Dash"]})";
}

std::string Skins(const std::string& id) { return R"({"Skins":[{"Id":")" + id + R"(","CoinsCost":10}]})"; }

// Gives the same "<absent>" for a missing record, a missing timer section and a missing word, so
// tests can compare in one line without following a null pointer.
std::string LastWord(const RemoteConfigsService& service) {
    if (!service.CommonCollectionConfig || !service.CommonCollectionConfig->CountdownTimerConfig) return "<absent>";
    return service.CommonCollectionConfig->CountdownTimerConfig->LastWord.value_or("<absent>");
}

/// A temporary data folder with its preference store, an assets folder with a built-in answer,
/// and the engine whose frames carry the web requests.
class RemoteConfigsTest : public ::testing::Test {
protected:
    // Members are built in the order of their declaration, so _folder exists by the time its path
    // is used here. The built-in answer names both Common and skins, which the start-up tests rely
    // on.
    RemoteConfigsTest() : _resources(_folder.Path() / "assets"), _resourcesScope(_resources) {
        SetBuiltIn(Answer({{"Common", "Common", Common("GO")}, {"skins", "skins", Skins("default")}}));
        OpenStore();
        // Let the network work a little each frame instead of spinning through simulated frames.
        _engine.InputHook().Add([this] { _webRequests.System().Wait(2); });
    }

    void SetBuiltIn(const std::string& text) { _folder.Write("assets/texts/config.json", text); }

    /// Closes the store (saving it) and opens the file again, as a new run does.
    void OpenStore() {
        // The scope goes before the store it was made from, and the old store is closed before the
        // same file is opened again.
        _storeScope.reset();
        _store.reset();
        _store.emplace(_folder.Path() / "data" / "preferences.db");
        _storeScope.emplace(*_store);
    }

    engine::PreferenceStore& Store() { return *_store; }

    /// A service for a run of `version`, after a run of `lastVersion` (none: first run).
    std::unique_ptr<RemoteConfigsService> Start(const std::optional<std::string>& lastVersion = "1.0",
                                                const std::string& version = "1.0") {
        // Without a last version nothing is written, but a version left by an earlier call stays
        // in the store. A test that wants a first run after another start must clear the store.
        if (lastVersion) Store().SetString(engine::ApplicationUpdatedService::_prefsKey, *lastVersion);
        // Saving here means that unsaved changes found later come from the service and not from
        // this setup.
        Store().Save();
        // This object is gone when Start returns, so the service may use it only during
        // construction.
        const engine::ApplicationUpdatedService updated(version);
        return std::make_unique<RemoteConfigsService>(updated);
    }

    /// Runs frames until `task` completes.
    void Await(const tasks::IKiwoTask<>& task) {
        // The limit turns a task that never completes into a failure instead of an endless loop.
        // The assertion leaves only this helper, not the test, so callers check the status
        // themselves afterwards.
        ASSERT_TRUE(_engine.RunUntil([&] { return task.Status() != tasks::KiwoTaskStatus::Pending; }, 5'000));
    }

    // The order of these members matters: they are destroyed in reverse, so the web requests end
    // before the engine, the store scope before the store, and the folder goes last, once its
    // files are no longer in use.
    testsupport::TempFolder _folder{"ovandrel-configs"};
    engine::Resources _resources;
    engine::Resources::Scope _resourcesScope;
    // Optional so that OpenStore can destroy it and build it again within one test.
    std::optional<engine::PreferenceStore> _store;
    std::optional<engine::PreferenceStore::Scope> _storeScope;
    engine::Engine _engine;
    engine::WebRequestPump _webRequests{_engine};
    testsupport::ConsoleCapture _log;
};

// A saved answer is used only when the last run had the same version. After a change from 0.9 to
// 1.0 it is dropped from the store and the built-in text applies. The choice is made between whole
// texts: a saved document that is null leaves its record absent and is not filled in from the
// built-in answer.
TEST_F(RemoteConfigsTest, StartUpAppliesTheSavedAnswerElseTheBuiltInOne) {
    const std::string saved = Answer({{"Common", "Common", Common("SAVED")}});
    struct Case {
        const char* name;
        std::optional<std::string> savedText;
        std::optional<std::string> lastVersion;
        const char* lastWord;
        // Tells which text was used: the saved answers here hold only Common, so skins can come
        // only from the built-in one.
        bool builtInSkins;
        bool savedKept;
    };
    const Case cases[] = {
        {"first start after installation", std::nullopt, std::nullopt, "GO", true, false},
        {"saved answer, same version", saved, "1.0", "SAVED", false, true},
        {"saved answer, new version", saved, "0.9", "GO", true, false},
        {"saved answer whose document is null", Answer({{"Common", "Common", "null"}}), "1.0", "<absent>", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the version and the answer left by the previous row, so the rows do not depend on
        // their order.
        Store().DeleteAll();
        if (c.savedText) Store().SetString(RemoteConfigsService::CONFIG_FROM_PREFS_KEY, *c.savedText);
        Store().Save();
        _log.lines.clear();

        const auto service = Start(c.lastVersion);
        EXPECT_EQ(LastWord(*service), c.lastWord);
        EXPECT_EQ(service->SkinCollection != nullptr, c.builtInSkins);
        EXPECT_EQ(service->ChestsConfig, nullptr) << "no document, no record";
        EXPECT_EQ(Store().HasKey(RemoteConfigsService::CONFIG_FROM_PREFS_KEY), c.savedKept);
        EXPECT_TRUE(_log.Of(engine::LogType::Error).empty());
        // The version change and the dropped answer are on disk at once.
        EXPECT_FALSE(Store().HasUnsavedChanges());
    }
}

// Documents are applied one at a time and nothing is rolled back: in the third row Common keeps
// "FIRST" although skins then fails. The error path there joins two levels, .data.b.data in the
// answer and .Skins[0].CoinsCost in the document inside it.
TEST_F(RemoteConfigsTest, ABrokenStartUpTextIsLoggedOnceAndKeepsWhatReadBeforeIt) {
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
        bool commonApplied;
    };
    const Case cases[] = {
        {"not JSON", "{\"data\": {", "", false},
        {"no data member", R"({"answer":{}})", "the answer has no data member", false},
        {"second document broken",
         Answer({{"a", "Common", Common("FIRST")}, {"b", "skins", R"({"Skins":[{"CoinsCost":"ten"}]})"}}),
         ".data.b.data: .Skins[0].CoinsCost: expected an integer, got string", true},
        {"document missing", R"({"data":{"a":{"ident":"skins","projectIdent":"Ovandrel"}}})",
         "the document of 'skins' is missing", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Overwrites the text of the previous row. Start then uses the same version as the last
        // run, so the service reads this text instead of dropping it.
        Store().SetString(RemoteConfigsService::CONFIG_FROM_PREFS_KEY, c.text);
        _log.lines.clear();

        const auto service = Start();
        EXPECT_EQ(service->CommonCollectionConfig != nullptr, c.commonApplied);
        EXPECT_EQ(service->SkinCollection, nullptr) << "the built-in text is not tried as well";
        const auto errors = _log.Of(engine::LogType::Error);
        // Must stop the test on a mismatch, because the first element is read next.
        ASSERT_EQ(errors.size(), 1u);
        // The message is compared letter for letter and carries the whole source text ahead of the
        // reason.
        EXPECT_THAT(errors[0], StartsWith("Config parcing failed source:" + c.text + " error:"));
        EXPECT_THAT(errors[0], HasSubstr(c.reason));
    }
}

TEST_F(RemoteConfigsTest, AMissingBuiltInTextLeavesTheRecordsAbsent) {
    // The fixture's constructor has already written this file. With nothing saved either, the
    // service has no text left to read.
    std::filesystem::remove(_folder.Path() / "assets" / "texts" / "config.json");
    const auto service = Start(std::nullopt);
    EXPECT_EQ(service->CommonCollectionConfig, nullptr);
    EXPECT_EQ(service->SkinCollection, nullptr);
    ASSERT_EQ(_log.Of(engine::LogType::Error).size(), 1u);
    EXPECT_THAT(_log.Of(engine::LogType::Error)[0], HasSubstr("\"config\" is missing"));
}

TEST(RemoteConfigsAddress, TheDownloadAddressFollowsTheBuildKind) {
    const ConfigEndpoints endpoints{"http://127.0.0.1:9000", "https://configs.example.org"};
    // ServerURL takes no arguments, so the endpoints reach it through this scope, which has to
    // live as long as the calls below.
    const ConfigEndpoints::Scope scope(endpoints);
    // The build kind is shared by the whole process, so it is remembered here and put back at the
    // end for other tests.
    const bool development = engine::ApplicationInfo::IsDevelopmentBuild();
    for (const bool flag : {false, true}) {
        engine::ApplicationInfo::SetDevelopmentBuild(flag);
        // The expected address follows what IsDevelopmentBuild reports and not the flag just set,
        // so the check also holds in a build where the two differ.
        EXPECT_EQ(RemoteConfigsService::ServerURL(),
                  engine::ApplicationInfo::IsDevelopmentBuild()
                      ? "http://127.0.0.1:9000/getconfig?projectname=Ovandrel&configName=DevConfigs"
                      : "https://configs.example.org/prodconfig/download/?projectIdent=Ovandrel");
    }
    engine::ApplicationInfo::SetDevelopmentBuild(development);
}

// An endpoint is a scheme, http or https, and a host with an optional port. A trailing slash is
// removed so that a path such as /getconfig can be appended without doubling it; a path, query,
// user name or space makes the text invalid.
TEST(RemoteConfigsAddress, EndpointsComeFromTheEnvironmentWhenWellFormed) {
    const struct {
        const char* text;
        std::optional<std::string> endpoint;
    } forms[] = {
        {"https://configs.example.org", "https://configs.example.org"},
        {"http://127.0.0.1:8085/", "http://127.0.0.1:8085"},
        {"ftp://configs.example.org", std::nullopt},
        {"https://", std::nullopt},
        {"https://configs.example.org/path", std::nullopt},
        {"https://configs.example.org?x=1", std::nullopt},
        {"https://user@configs.example.org", std::nullopt},
        {"https://configs example.org", std::nullopt},
    };
    for (const auto& form : forms) EXPECT_EQ(engine::NormalizeEndpoint(form.text), form.endpoint) << form.text;

    // Created before the variables are changed, as it has to know them by name first.
    const testsupport::EnvironmentGuard guard({ConfigEndpoints::DevelopmentVariable, ConfigEndpoints::ProductionVariable});
    testsupport::EnvironmentGuard::Set(ConfigEndpoints::DevelopmentVariable, "http://10.0.0.5:7000/");
    testsupport::EnvironmentGuard::Set(ConfigEndpoints::ProductionVariable, "not an address");
    testsupport::ConsoleCapture log;
    const ConfigEndpoints endpoints = ConfigEndpoints::FromEnvironment();
    EXPECT_EQ(endpoints.Development, "http://10.0.0.5:7000");
    // Each variable is judged separately: the malformed one falls back to its default with one
    // warning, while the well-formed one is still used.
    EXPECT_EQ(endpoints.Production, ConfigEndpoints::DefaultProduction);
    ASSERT_EQ(log.Of(engine::LogType::Warning).size(), 1u);
    EXPECT_THAT(log.Of(engine::LogType::Warning)[0], HasSubstr(ConfigEndpoints::ProductionVariable));
}

/// The service against the local configuration server on loopback.
class RemoteConfigsDownloadTest : public RemoteConfigsTest {
protected:
    // The server is given a path to a file that does not exist yet; a test creates it through
    // Serve.
    RemoteConfigsDownloadTest() : _server(services::ConfigSettings{_folder.Path() / "served.json"}) {
        _server.Start();
        // Both addresses lead to the same server, so the tests work for either build kind.
        _endpoints.Development = _server.BaseUrl();
        _endpoints.Production = _server.BaseUrl();
    }

    void Serve(const std::string& text) { _folder.Write("served.json", text); }

    services::ConfigServer _server;
    ConfigEndpoints _endpoints;
    // Built before the constructor body fills in the addresses, so the downloads depend on the
    // scope looking at _endpoints itself and not at an earlier copy.
    ConfigEndpoints::Scope _endpointsScope{_endpoints};
};

TEST_F(RemoteConfigsDownloadTest, ADownloadReplacesTheRecordsItNamesAndIsSavedForTheNextStart) {
    // "one" and "three" both name Common, to show which wins; "Foo" names no known record and must
    // be passed over without failing the download.
    const std::string body =
        Answer({{"one", "Common", Common("FIRST")}, {"two", "Foo", "{}"}, {"three", "Common", Common("LAST")}});
    Serve(body);
    const auto service = Start();
    // Holding the old records allows two checks later: that skins is still the same object, and
    // that the replaced Common was exchanged and not changed in place.
    const auto builtInCommon = service->CommonCollectionConfig;
    const auto builtInSkins = service->SkinCollection;

    const auto task = service->UpdateConfigs();
    // No frame has run yet, so the task cannot be complete at this point.
    EXPECT_EQ(task.Status(), tasks::KiwoTaskStatus::Pending);
    Await(task);
    EXPECT_EQ(task.Status(), tasks::KiwoTaskStatus::Resolved);

    EXPECT_EQ(LastWord(*service), "LAST") << "the same ident twice: the last one wins";
    EXPECT_EQ(service->SkinCollection, builtInSkins) << "a record the answer does not name stays";
    ASSERT_NE(builtInCommon, nullptr);
    EXPECT_EQ(builtInCommon->CountdownTimerConfig->LastWord, "GO") << "a replaced record stays valid for its holder";
    // The text is stored exactly as received, with the entry that no record uses.
    EXPECT_EQ(Store().GetString(RemoteConfigsService::CONFIG_FROM_PREFS_KEY), body);
    EXPECT_FALSE(Store().HasUnsavedChanges());
    EXPECT_EQ(_log.Of(engine::LogType::Log), std::vector<std::string>{"Recieved configs:" + body});

    // Closes the file and opens it again, so the next service sees only what reached the disk.
    OpenStore();
    const auto nextRun = Start();
    EXPECT_EQ(LastWord(*nextRun), "LAST");
    EXPECT_EQ(nextRun->SkinCollection, nullptr) << "the saved answer replaces the built-in one";
}

// The saved text is replaced only when the whole answer reads. Here the running service already
// shows "NEW" from the first document, while the store still holds "SAVED", which the next start
// of the same version would apply.
TEST_F(RemoteConfigsDownloadTest, ABrokenDocumentRejectsTheTaskAndKeepsTheSavedText) {
    const std::string saved = Answer({{"Common", "Common", Common("SAVED")}});
    Store().SetString(RemoteConfigsService::CONFIG_FROM_PREFS_KEY, saved);
    Serve(Answer({{"one", "Common", Common("NEW")}, {"two", "skins", "{\"Skins\": ["}}));
    const auto service = Start();

    const auto task = service->UpdateConfigs();
    Await(task);
    ASSERT_EQ(task.Status(), tasks::KiwoTaskStatus::Rejected);
    const std::string message = util::ErrorMessage(task.Error());
    EXPECT_THAT(message, StartsWith("Config parcing from request failed error:.data.two.data: "));
    // The log and the rejected task carry the same message, and it is logged once.
    EXPECT_EQ(_log.Of(engine::LogType::Error), std::vector<std::string>{message});
    EXPECT_EQ(LastWord(*service), "NEW") << "the document before the broken one is applied";
    EXPECT_EQ(Store().GetString(RemoteConfigsService::CONFIG_FROM_PREFS_KEY), saved);
}

TEST_F(RemoteConfigsDownloadTest, AFailedDownloadRejectsTheTaskAndChangesNothing) {
    Serve(Answer({{"Common", "Common", Common("NEW")}}));
    struct Case {
        const char* name;
        services::ConfigMode mode;
        bool stopServer;
        const char* warning;  // empty: the answer arrives but does not read
        const char* reason;
    };
    // The row that stops the server must stay last, because the server is not started again.
    const Case cases[] = {
        {"server error", services::ConfigMode::Error500, false,
         "Update configs failed reason:ProtocolError error:HTTP/1.1 500 Internal Server Error",
         "HTTP/1.1 500 Internal Server Error"},
        {"malformed answer", services::ConfigMode::Malformed, false, "", "Config parcing from request failed error:"},
        {"server unreachable", services::ConfigMode::Normal, true, "Update configs failed reason:ConnectionError error:",
         ""},
    };
    // One service handles all rows, which also shows that a rejected update does not prevent
    // another.
    const auto service = Start();
    const auto before = service->CommonCollectionConfig;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _log.lines.clear();
        _server.SetMode(c.mode);
        if (c.stopServer) _server.Stop();

        const auto task = service->UpdateConfigs();
        Await(task);
        ASSERT_EQ(task.Status(), tasks::KiwoTaskStatus::Rejected);
        const std::string message = util::ErrorMessage(task.Error());
        EXPECT_THAT(message, StartsWith(c.reason));
        // A failed transfer is logged as a warning with its kind; an answer that arrives but
        // cannot be read is logged as an error, with the same text as the task's.
        if (*c.warning) {
            const auto warnings = _log.Of(engine::LogType::Warning);
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_THAT(warnings[0], StartsWith(c.warning));
            // For the server error the table holds the complete line. When the server is
            // unreachable, the part after "error:" is not fixed in the table, so it is taken from
            // the task.
            EXPECT_EQ(warnings[0], std::string(c.warning) + (c.stopServer ? message : ""));
        } else {
            EXPECT_EQ(_log.Of(engine::LogType::Error), std::vector<std::string>{message});
        }
        EXPECT_EQ(service->CommonCollectionConfig, before);
        // Nothing was saved before the loop, so a key found here could come only from a failed
        // download.
        EXPECT_FALSE(Store().HasKey(RemoteConfigsService::CONFIG_FROM_PREFS_KEY));
    }
}

TEST_F(RemoteConfigsDownloadTest, AnUnknownProjectIsAnHttpError) {
    // The request names the project Ovandrel, which the server no longer knows, so it answers 404.
    // The task's error is the bare status line, as with the 500 answer above.
    _server.SetProjects({"SomeoneElse"});
    const auto service = Start();
    const auto task = service->UpdateConfigs();
    Await(task);
    ASSERT_EQ(task.Status(), tasks::KiwoTaskStatus::Rejected);
    EXPECT_EQ(util::ErrorMessage(task.Error()), "HTTP/1.1 404 Not Found");
}

TEST_F(RemoteConfigsDownloadTest, ADownloadEndingAfterTheServiceIsGoneIsRejected) {
    Serve(Answer({{"Common", "Common", Common("NEW")}}));
    auto service = Start();
    const auto task = service->UpdateConfigs();
    // Destroys the service before the first frame, while the download is still pending. The engine
    // and the request pump belong to the fixture, so the request runs on and its completion must
    // cope with the service being gone.
    service.reset();
    Await(task);
    ASSERT_EQ(task.Status(), tasks::KiwoTaskStatus::Rejected);
    // The task still completes, so a waiting caller is not left hanging, and the error type tells
    // this case from a network failure. The answer is not saved either.
    EXPECT_TRUE(util::ErrorIs<util::ObjectDisposedException>(task.Error()));
    EXPECT_FALSE(Store().HasKey(RemoteConfigsService::CONFIG_FROM_PREFS_KEY));
}

}  // namespace
}  // namespace config
