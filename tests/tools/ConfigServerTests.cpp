/*
 * Runs a real ConfigServer on the loopback interface and talks to it over HTTP. The fixture writes
 * an answer file, starts the server on it and gives each test fresh clients; tests then change the
 * file, the project list, the mode or the delay while the server runs, and look at the next
 * response. Together they fix the order of the decisions: method and path, then project and
 * parameters, then the mode or the file's content. The last tests need no running server and cover
 * mode names and constructor checks.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/ConfigServer.h"
#include "services/ConfigService.h"
#include "services/ServiceErrors.h"
#include "support/TempFolder.h"

namespace services {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// The two request forms name the project differently, and the parameter names are not
// interchangeable. This form also needs a non-empty configName, though its value does not affect
// the answer.
const char* const DevUrl = "/getconfig?projectname=Ovandrel&configName=DevConfigs";
const char* const ProdUrl = "/prodconfig/download/?projectIdent=Ovandrel";

/// A complete answer with one entry, as the real configuration server sends it.
std::string Answer(const std::string& key, const std::string& ident, const std::string& document) {
    // `document` is stored as a string, so a reader has to parse twice: first the answer, then its
    // "data" text. The library writes object keys in sorted order, so equal arguments give equal
    // bytes and tests can compare whole bodies.
    nlohmann::json answer;
    answer["data"][key] = {{"ident", ident}, {"projectIdent", "Ovandrel"}, {"data", document}};
    return answer.dump();
}

/// A configuration server on a free loopback port serving a file in a fresh folder.
class ConfigServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        _file = _folder.Write("answer.json", Answer("1", "Common", R"({"coins": 10})"));
        ConfigSettings settings;
        settings.configFile = _file;
        _server = std::make_unique<ConfigServer>(settings);
        _server->Start();
        // Clients take their port from the server, so a test must not go on without a valid one.
        ASSERT_GT(_server->Port(), 0);
    }

    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", _server->Port());
        client.set_connection_timeout(2s);
        // Bounds how long a hanging server can hold up a test. The slow-mode tests replace this
        // limit, as they depend on how it compares with the server's delay.
        client.set_read_timeout(5s);
        return client;
    }

    /// GET `target`; fails the test when no response came.
    httplib::Result Get(const std::string& target) {
        auto client = Client();
        auto result = client.Get(target);
        // ASSERT_TRUE cannot be used in a function that returns a value, so this only records the
        // failure; callers check the result themselves where they need to stop.
        EXPECT_TRUE(result) << target << ": " << httplib::to_string(result.error());
        return result;
    }

    testsupport::TempFolder _folder{"ovandrel-config-server"};
    std::filesystem::path _file;
    // Declared last and so destroyed first, while the folder it serves from still exists.
    std::unique_ptr<ConfigServer> _server;
};

TEST_F(ConfigServerTest, BothRequestFormsAnswerTheFileAsJson) {
    const std::string expected = Answer("1", "Common", R"({"coins": 10})");
    for (const std::string target : {DevUrl, ProdUrl, "/prodconfig/download?projectIdent=Ovandrel",
                                     "/getconfig?configName=Other&projectname=Ovandrel"}) {
        SCOPED_TRACE(target);
        const auto result = Get(target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->body, expected);
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
        const auto answer = nlohmann::json::parse(result->body);
        EXPECT_EQ(answer["data"]["1"]["ident"], "Common");
        EXPECT_EQ(nlohmann::json::parse(answer["data"]["1"]["data"].get<std::string>())["coins"], 10);
    }
}

// Project names are compared with case, an empty parameter counts as a missing one, and a longer
// path does not match.
TEST_F(ConfigServerTest, UnknownProjectsAndMissingParametersAnswer404) {
    for (const std::string target : {
             "/getconfig?projectname=Other&configName=DevConfigs",
             "/getconfig?projectname=ovandrel&configName=DevConfigs",
             "/prodconfig/download/?projectIdent=Other",
             "/prodconfig/download/?projectIdent=OVANDREL",
             "/getconfig?configName=DevConfigs",
             "/getconfig?projectname=Ovandrel",
             "/getconfig?projectname=Ovandrel&configName=",
             "/getconfig",
             "/prodconfig/download/",
             "/prodconfig/download/?projectIdent=",
             "/prodconfig/download/?projectname=Ovandrel",
             "/getconfig?projectIdent=Ovandrel&configName=DevConfigs",
             "/prodconfig/download/extra?projectIdent=Ovandrel",
         }) {
        SCOPED_TRACE(target);
        const auto result = Get(target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404);
        // A refusal must not carry the configuration in its body either.
        EXPECT_NE(result->body, Answer("1", "Common", R"({"coins": 10})"));
    }
}

TEST_F(ConfigServerTest, TheProjectListIsConfigurable) {
    // The call replaces the whole list rather than adding to it, which is why the default project
    // is refused below.
    _server->SetProjects({"Alpha", "Beta"});
    EXPECT_EQ(Get("/prodconfig/download/?projectIdent=Beta")->status, 200);
    EXPECT_EQ(Get("/getconfig?projectname=Alpha&configName=DevConfigs")->status, 200);
    EXPECT_EQ(Get(ProdUrl)->status, 404);
    EXPECT_THROW(_server->SetProjects({}), UsageError);
    EXPECT_THROW(_server->SetProjects({"Alpha", ""}), UsageError);
    EXPECT_EQ(Get(ProdUrl)->status, 404);  // the list before the rejected ones still holds
}

TEST_F(ConfigServerTest, OtherMethodsOnTheDownloadPathsAnswer405) {
    auto client = Client();
    for (const std::string path : {"/getconfig", "/prodconfig/download/", "/prodconfig/download"}) {
        SCOPED_TRACE(path);
        // Carries the parameters of both request forms, so a 405 can only come from the method and
        // not from an incomplete query.
        const std::string target = path + "?projectIdent=Ovandrel&projectname=Ovandrel&configName=DevConfigs";
        const std::vector<std::pair<std::string, httplib::Result>> results = [&] {
            std::vector<std::pair<std::string, httplib::Result>> all;
            // An httplib::Result owns its response and can be moved but not copied, so the
            // temporaries are moved into the vector.
            all.emplace_back("POST", client.Post(target, "{}", "application/json"));
            all.emplace_back("PUT", client.Put(target, "{}", "application/json"));
            all.emplace_back("PATCH", client.Patch(target, "{}", "application/json"));
            all.emplace_back("DELETE", client.Delete(target));
            all.emplace_back("OPTIONS", client.Options(target));
            return all;
        }();
        for (const auto& [method, result] : results) {
            SCOPED_TRACE(method);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, 405);
            EXPECT_EQ(result->get_header_value("Allow"), "GET, HEAD");
        }
    }
    const auto head = client.Head(DevUrl);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
}

TEST_F(ConfigServerTest, TheFileIsReadAgainOnEveryRequest) {
    EXPECT_THAT(Get(DevUrl)->body, HasSubstr("coins"));
    const std::string edited = Answer("7", "skins", R"({"skins": []})");
    // The server is not told about this edit; a cached copy would show up as the old body in the
    // next two checks.
    _folder.Write("answer.json", edited);
    EXPECT_EQ(Get(DevUrl)->body, edited);
    EXPECT_EQ(Get(ProdUrl)->body, edited);

    const auto other = _folder.Write("other.json", Answer("2", "chests", "{}"));
    _server->SetConfigFile(other);
    EXPECT_EQ(Get(ProdUrl)->body, Answer("2", "chests", "{}"));
}

TEST_F(ConfigServerTest, AFileThatCannotBeReadAnswers500) {
    // The server keeps running without its file. The failure belongs to the single request, and
    // the body names the file concerned.
    std::filesystem::remove(_file);
    for (const char* target : {DevUrl, ProdUrl}) {
        SCOPED_TRACE(target);
        const auto result = Get(target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 500);
        EXPECT_THAT(result->body, HasSubstr("Cannot read the configuration file"));
        EXPECT_THAT(result->body, HasSubstr("answer.json"));
    }
    _server->SetConfigFile(_folder.Path());  // a folder is not a file either
    EXPECT_EQ(Get(DevUrl)->status, 500);

    _folder.Write("answer.json", "{\"data\": {}}");  // back again: served at once
    _server->SetConfigFile(_file);
    const auto result = Get(DevUrl);
    EXPECT_EQ(result->status, 200);
    // The space after the colon survives, so the file is passed through as it is and not parsed
    // and written again.
    EXPECT_EQ(result->body, "{\"data\": {}}");
}

TEST_F(ConfigServerTest, Error500ModeFailsEveryConfigRequest) {
    _server->SetMode(ConfigMode::Error500);
    EXPECT_EQ(_server->Service().Mode(), ConfigMode::Error500);
    for (const char* target : {DevUrl, ProdUrl}) {
        SCOPED_TRACE(target);
        const auto result = Get(target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 500);
        // The mode's name in the body tells this deliberate failure from the 500 for an unreadable
        // file.
        EXPECT_THAT(result->body, HasSubstr("error500"));
    }
    _server->SetMode(ConfigMode::Normal);
    EXPECT_EQ(Get(DevUrl)->status, 200);
}

TEST_F(ConfigServerTest, MalformedModeAnswers200WithABodyThatIsNotJson) {
    _server->SetMode(ConfigMode::Malformed);
    for (const char* target : {DevUrl, ProdUrl}) {
        SCOPED_TRACE(target);
        const auto result = Get(target);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        // Status and content type look like success, so a client notices the problem only when it
        // parses the body.
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
        EXPECT_FALSE(result->body.empty());
        EXPECT_FALSE(nlohmann::json::accept(result->body)) << result->body;
    }
    // The project check comes before the mode: an unknown project gets its 404 even here.
    EXPECT_EQ(Get("/prodconfig/download/?projectIdent=Other")->status, 404);
}

TEST_F(ConfigServerTest, SlowModeOutlastsAShorterClientTimeoutThenAnswersNormally) {
    _server->SetMode(ConfigMode::Slow);
    _server->SetDelay(400ms);

    auto impatient = Client();
    // 100 ms is well below the server's 400 ms delay, so the client must give up first.
    impatient.set_read_timeout(100ms);
    const auto started = std::chrono::steady_clock::now();
    const auto timedOut = impatient.Get(DevUrl);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(timedOut.error(), httplib::Error::Read);
    // Staying below 350 ms, and so below the delay, shows that the client's own limit ended the
    // wait and not a late answer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 350ms);

    const auto begin = std::chrono::steady_clock::now();
    const auto result = Get(ProdUrl);
    ASSERT_TRUE(result);
    // A patient client sees the full delay and then the normal answer, although an earlier client
    // left in the middle of its own wait.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 400ms);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->body, Answer("1", "Common", R"({"coins": 10})"));
    EXPECT_THROW(_server->SetDelay(-1ms), UsageError);
}

TEST_F(ConfigServerTest, StoppingEndsASlowAnswerAtOnce) {
    _server->SetMode(ConfigMode::Slow);
    // Far longer than the 5 s allowed for Stop below, so the test passes only if Stop interrupts
    // the wait instead of sitting it out.
    _server->SetDelay(30s);
    std::thread waiting([this] {
        auto client = Client();
        // Longer than the server's delay, so the client cannot end the request by itself.
        client.set_read_timeout(60s);
        client.Get(DevUrl);  // answered or cut off by the stop; either way it returns
    });
    std::this_thread::sleep_for(100ms);  // the request is in the handler's wait by then
    const auto started = std::chrono::steady_clock::now();
    _server->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_FALSE(_server->IsRunning());
    // Must be reached on every path, since destroying a joinable thread ends the process. That is
    // why the checks above are EXPECT and not ASSERT, which would return early.
    waiting.join();
}

TEST(ConfigModeNames, RoundTripAndRejectOthers) {
    for (ConfigMode mode : {ConfigMode::Normal, ConfigMode::Error500, ConfigMode::Malformed, ConfigMode::Slow}) {
        EXPECT_EQ(ParseConfigMode(ConfigModeName(mode)), mode);
    }
    EXPECT_EQ(ConfigModeName(ConfigMode::Error500), "error500");
    // Parsing is exact: case, surrounding spaces and partial names all count, and a mismatch gives
    // an empty optional rather than a fallback mode.
    for (const char* name : {"", "Normal", "error", "500", "slow "}) {
        EXPECT_FALSE(ParseConfigMode(name).has_value()) << name;
    }
}

TEST(ConfigServerSettings, RejectsBadValuesAtConstruction) {
    ConfigSettings noProjects;
    noProjects.projects.clear();
    // The variable needs its name: `ConfigServer(noProjects);` alone would declare a new variable
    // called noProjects instead of passing the settings.
    EXPECT_THROW(ConfigServer server(noProjects), UsageError);
    ConfigSettings negativeDelay;
    negativeDelay.delay = -5ms;
    EXPECT_THROW(ConfigServer server(negativeDelay), UsageError);
    // 70000 lies above 65535, the highest TCP port, and is refused instead of being cut down to 16
    // bits.
    EXPECT_THROW(ConfigServer server(ConfigSettings{}, 70000), UsageError);
    EXPECT_EQ(ConfigSettings{}.projects, std::vector<std::string>{"Ovandrel"});
}

}  // namespace
}  // namespace services
