/*
 * Runs a real LogServer on loopback and talks to it over HTTP, checking what it accepts, stores,
 * lists, renders and refuses. The fixture starts a fresh server on a temporary folder for each of
 * its tests; Post sends messages and List reads them back as JSON, so most checks go the full way
 * through request parsing, the store and the listing. Two tests also reach the store directly, to
 * choose receipt times or to look after the server has stopped. The last two tests need no server
 * and check mode names and settings.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "services/LogServer.h"
#include "services/LogService.h"
#include "services/LogStore.h"
#include "services/ServiceErrors.h"
#include "support/TempFolder.h"

namespace services {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// Valid in every query value, so a case that uses it can be refused only for its body or content
// type, or by the server's mode. Its project must stay in the list that StartServer sets, or the
// answer becomes 404.
const std::string AddUrl = "/addlog?v=2&project=ZuqOvandrel&type=NullReferenceException&uid=u1";

/// A body as the game's client writes it for an engine error.
const std::string GameBody =
    "{\"build\": \"0.4.1\",\n\"platform\": \"Linux\",\n\"logtype\": \"Error\"\n}\n\n"
    "NullReferenceException: boom\nat Race.Update()";

/// A log server on a free loopback port keeping its store in a folder that does not exist yet.
class LogServiceTest : public ::testing::Test {
protected:
    void SetUp() override { StartServer(); }

    // Also called from the body of the restart test: the folder is the same on each call, so a
    // later server opens what an earlier one stored.
    void StartServer() {
        LogSettings settings;
        settings.dataDir = DataDir();
        settings.projects = {"ZuqOvandrel", "Other"};
        // The new server is built before the old pointer is released. A test that restarts must
        // therefore reset _server first, or two servers would have the same folder open at once.
        _server = std::make_unique<LogServer>(settings);
        _server->Start();
        // Every client is built from this port, so a fatal failure here during SetUp keeps the
        // test body from running against nothing.
        ASSERT_GT(_server->Port(), 0);
    }

    // Two levels that the fixture does not create, so starting the server has to make the parent
    // folder as well.
    std::filesystem::path DataDir() const { return _folder.Path() / "data" / "nested"; }

    // Asks the server for its port on each call, which keeps it right after StartServer has put a
    // new server in place. The timeouts turn a hung handler into a failed result instead of a hung
    // test.
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", _server->Port());
        client.set_connection_timeout(2s);
        client.set_read_timeout(5s);
        return client;
    }

    // The target must already be percent-encoded by the caller. The result is false when no
    // complete answer arrived, so it has to be tested before `->` wherever that can happen.
    httplib::Result Post(const std::string& target, const std::string& body,
                         const std::string& contentType = "text/plain") {
        return Client().Post(target, body, contentType);
    }

    /// GET `target` answered 200 with JSON; its "logs".
    nlohmann::json List(const std::string& target = "/logs") {
        const auto result = Client().Get(target);
        EXPECT_TRUE(result) << target;
        // A fatal assertion cannot be used in a function that returns a value, so a missing answer
        // is recorded above and an empty array returned, which lets the caller go on without
        // dereferencing nothing.
        if (!result) return nlohmann::json::array();
        EXPECT_EQ(result->status, 200) << target << ": " << result->body;
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
        // Bad JSON or a missing "logs" key throws here, which fails the calling test.
        return nlohmann::json::parse(result->body).at("logs");
    }

    // Declared before _server because members are destroyed in reverse order: the server must let
    // go of its store while the folder object still exists.
    testsupport::TempFolder _folder{"ovandrel-log-service"};
    std::unique_ptr<LogServer> _server;
};

// All cases run against one server, so the accepted messages add up and can be counted at the end.
TEST_F(LogServiceTest, AnswersEveryKindOfAddRequest) {
    struct Case {
        const char* name;
        std::string target;
        std::string body;
        int status;
        // For a 200 this is the quoted "id" key, which shows that the answer names the stored
        // message.
        std::string reason;  // part of the answer's text
        std::string contentType = "text/plain";
    };
    // StartServer leaves maxBodyBytes alone, so the default of a fresh LogSettings is the limit
    // the running server applies.
    const std::size_t limit = LogSettings{}.maxBodyBytes;
    // The header and its two line feeds take 4 bytes. With a limit of 2048000 that leaves 2047996
    // filler bytes, and the one byte added in the last case is the first that is too many.
    const std::string atLimit = "{}\n\n" + std::string(limit - 4, 'x');
    // Rows that leave out the content type get text/plain. Byte positions count from 0: in {"a":
    // "b", the brace is byte 0 and the comma byte 9, where a comma with a line feed or the closing
    // form should have stood. The UTF-8 rows are c0 af, a two-byte form of '/'; ed a0 80, which is
    // U+D800; and e2 82, the first two bytes of a three-byte character.
    const std::vector<Case> cases{
        {"game error", AddUrl, GameBody, 200, "\"id\""},
        {"no pairs", "/addlog?v=2&project=ZuqOvandrel", "{}\n\nplain text", 200, "\"id\""},
        {"empty text", AddUrl, "{}\n\n", 200, "\"id\""},
        {"charset taken", AddUrl, "{}\n\nx", 200, "\"id\"", "text/plain; charset=utf-8"},
        {"exactly the limit", AddUrl, atLimit, 200, "\"id\""},
        {"no v", "/addlog?project=ZuqOvandrel", "{}\n\nx", 400, "v is required"},
        {"v=1", "/addlog?v=1&project=ZuqOvandrel", "{}\n\nx", 400, "only v=2"},
        {"no project", "/addlog?v=2&type=t", "{}\n\nx", 400, "project is required"},
        {"empty project", "/addlog?v=2&project=", "{}\n\nx", 400, "project is required"},
        {"json content", AddUrl, "{}\n\nx", 400, "Content-Type must be text/plain", "application/json"},
        {"no header", AddUrl, "just text", 400, "must begin with '{'"},
        {"one line feed", AddUrl, "{}\ntext", 400, "two line feeds"},
        {"nothing after the brace", AddUrl, "{}", 400, "two line feeds"},
        {"comma after the last pair", AddUrl, "{\"a\": \"b\",\n}\n\nx", 400, "JSON string key was expected"},
        {"no blank after the colon", AddUrl, "{\"a\":\"b\"\n}\n\nx", 400, "': ' was expected"},
        {"bare key", AddUrl, "{a: \"b\"\n}\n\nx", 400, "JSON string key was expected"},
        {"number value", AddUrl, "{\"a\": 1\n}\n\nx", 400, "JSON string value was expected"},
        {"pairs on one line", AddUrl, "{\"a\": \"b\", \"c\": \"d\"\n}\n\nx", 400, "were expected at byte 9"},
        {"bad escape", AddUrl, "{\"a\": \"\\q\"\n}\n\nx", 400, "not a valid JSON string"},
        {"lone surrogate escape", AddUrl, "{\"a\": \"\\ud800\"\n}\n\nx", 400, "not a valid JSON string"},
        {"raw tab in a string", AddUrl, "{\"a\": \"b\tc\"\n}\n\nx", 400, "not a valid JSON string"},
        {"unterminated string", AddUrl, "{\"a\": \"b", 400, "no closing quote"},
        {"not UTF-8", AddUrl, "{}\n\n\xff", 400, "not valid UTF-8"},
        {"overlong slash", AddUrl, "{}\n\n\xc0\xaf", 400, "not valid UTF-8"},
        {"encoded surrogate", AddUrl, "{}\n\n\xed\xa0\x80", 400, "not valid UTF-8"},
        {"cut character", AddUrl, "{}\n\n\xe2\x82", 400, "not valid UTF-8"},
        {"unknown project", "/addlog?v=2&project=Ovandrel", "{}\n\nx", 404, "Unknown project 'Ovandrel'"},
        {"one byte over the limit", AddUrl, atLimit + "x", 413, "at most 2048000 are taken"},
    };
    // Counted from the table itself, so adding a row needs no change to the final check.
    int stored = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = Post(c.target, c.body, c.contentType);
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, c.status) << result->body;
        EXPECT_THAT(result->body, HasSubstr(c.reason));
        if (c.status == 200) ++stored;
    }
    // Only the accepted requests were kept.
    EXPECT_EQ(List("/logs?limit=1000").size(), static_cast<std::size_t>(stored));

    // The path exists but takes another method, so the answer must be 405 with the permitted
    // method in Allow, not 404.
    const auto wrongMethod = Client().Get(AddUrl);
    ASSERT_TRUE(wrongMethod);
    EXPECT_EQ(wrongMethod->status, 405);
    EXPECT_EQ(wrongMethod->get_header_value("Allow"), "POST");
}

TEST_F(LogServiceTest, StoresTheQueryValuesTheDecodedHeaderAndTheText) {
    const std::string body =
        "{\"build\": \"caf\\u00e9 \\\"1\\\"\",\n\"path\": \"C:\\\\x\\n\",\n\"build\": \"again\"\n}\n\n"
        "Line one\r\nline two \xe2\x82\xac\n";
    // Taken before the request, so the receipt time can be equal to it but not smaller. Both are
    // milliseconds since the Unix epoch.
    const auto before =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // %3A is a colon, %C3%A9 the two UTF-8 bytes of é and %2B a plus sign, which has to come back
    // as a plus and not as a blank.
    const auto result = Post("/addlog?v=2&project=ZuqOvandrel&type=Null%20Ref%3A%20%C3%A9&uid=a%2Bb&version=1.2", body);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;

    const auto logs = List();
    ASSERT_EQ(logs.size(), 1u);
    const auto& log = logs[0];
    EXPECT_EQ(log["id"], nlohmann::json::parse(result->body)["id"]);
    EXPECT_EQ(log["project"], "ZuqOvandrel");
    EXPECT_EQ(log["type"], "Null Ref: \xc3\xa9");
    EXPECT_EQ(log["uid"], "a+b");
    EXPECT_EQ(log["version"], "1.2");
    // Pairs keep their order, repeats included, with the JSON escapes undone.
    EXPECT_EQ(log["header"],
              nlohmann::json::parse(R"([["build", "café \"1\""], ["path", "C:\\x\n"], ["build", "again"]])"));
    // The carriage return and the final line feed must survive: the text is neither trimmed nor
    // given other line ends.
    EXPECT_EQ(log["text"], "Line one\r\nline two \xe2\x82\xac\n");
    EXPECT_GE(log["received"].get<std::int64_t>(), before);
    EXPECT_THAT(log["receivedUtc"].get<std::string>(), ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T.*Z"));

    // Absent query values are stored empty.
    ASSERT_EQ(Post("/addlog?v=2&project=ZuqOvandrel", "{}\n\nx")->status, 200);
    // Copied by value, since the array that List returns is gone after this statement. Index 0 is
    // the message just posted because the newest comes first.
    const auto bare = List()[0];
    EXPECT_EQ(bare["type"], "");
    EXPECT_EQ(bare["uid"], "");
    EXPECT_EQ(bare["version"], "");
    // A header without pairs is an empty array, not null, so readers can loop over it without a
    // special case.
    EXPECT_EQ(bare["header"], nlohmann::json::array());
}

TEST_F(LogServiceTest, KeepsTheMessagesAcrossARestartOnTheSameFolder) {
    ASSERT_EQ(Post(AddUrl, GameBody)->status, 200);
    EXPECT_TRUE(std::filesystem::exists(DataDir() / LogStore::FileName));
    // Stop and reset both come before StartServer, so that the second server finds the folder
    // released by the first.
    _server->Stop();
    _server.reset();

    StartServer();
    auto logs = List();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["type"], "NullReferenceException");
    // Index 2 is the third pair of GameBody, which shows that the order of the pairs outlives the
    // restart too.
    EXPECT_EQ(logs[0]["header"][2], nlohmann::json::parse(R"(["logtype", "Error"])"));
    const auto firstId = logs[0]["id"].get<std::int64_t>();

    ASSERT_EQ(Post(AddUrl, "{}\n\nsecond")->status, 200);
    logs = List();
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0]["text"], "second");
    // Numbering has to go on after the restart. If it began again, an id handed out earlier could
    // name a second message.
    EXPECT_GT(logs[0]["id"].get<std::int64_t>(), firstId);
}

TEST_F(LogServiceTest, MessagesPostedAtOnceAreAllKeptEachWithItsOwnId) {
    constexpr int Senders = 6;
    constexpr int PerSender = 20;
    // Sized before any thread starts, and each thread appends to its own element alone, so no lock
    // is needed.
    std::vector<std::vector<std::int64_t>> ids(Senders);
    std::vector<std::thread> senders;
    for (int s = 0; s < Senders; ++s) {
        // The sender number is captured by value because the loop goes on changing it. The rest is
        // captured by reference and stays alive until the joins below.
        senders.emplace_back([&, s] {
            auto client = Client();
            for (int i = 0; i < PerSender; ++i) {
                // fmt turns each doubled brace into a single one, so sender 2 with message 5 sends
                // {}, two line feeds and "2 5".
                const auto result = client.Post(AddUrl, fmt::format("{{}}\n\n{} {}", s, i), "text/plain");
                if (result && result->status == 200) ids[s].push_back(nlohmann::json::parse(result->body)["id"]);
            }
        });
    }
    for (auto& sender : senders) sender.join();

    std::set<std::int64_t> answered;
    for (const auto& mine : ids) answered.insert(mine.begin(), mine.end());
    // A set drops repeats and a failed post adds nothing, so reaching 6 * 20 = 120 shows both that
    // every post succeeded and that no id was given twice.
    EXPECT_EQ(answered.size(), static_cast<std::size_t>(Senders * PerSender));
    std::set<std::int64_t> listed;
    // The limit is well above 120, so the listing is not cut short before the comparison.
    for (const auto& log : List("/logs?limit=1000")) listed.insert(log["id"].get<std::int64_t>());
    EXPECT_EQ(listed, answered);
}

TEST_F(LogServiceTest, ListsNewestFirstWithFilters) {
    // Messages go straight into the store because a test needs to choose their receipt times; over
    // HTTP the server sets them.
    LogStore& store = _server->Service().Store();
    const auto add = [&](const char* project, const char* type, const char* uid, std::int64_t received) {
        StoredLog log;
        log.project = project;
        log.type = type;
        log.uid = uid;
        log.text = fmt::format("{} {} {}", project, type, uid);
        log.receivedMs = received;
        store.Add(log);
    };
    // Added oldest first, so a listing in order of insertion would fail the newest-first checks.
    add("ZuqOvandrel", "Crash", "u1", 1000);
    add("ZuqOvandrel", "Warn", "u2", 2000);
    add("Other", "Crash", "u2", 3000);
    add("ZuqOvandrel", "Crash", "u2", 4000);

    // Each text is made of project, type and uid, so the list of texts tells both which rows
    // matched and in what order.
    const auto texts = [&](const std::string& target) {
        std::vector<std::string> result;
        for (const auto& log : List(target)) result.push_back(log["text"]);
        return result;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(texts("/logs"),
              (Texts{"ZuqOvandrel Crash u2", "Other Crash u2", "ZuqOvandrel Warn u2", "ZuqOvandrel Crash u1"}));
    EXPECT_EQ(texts("/logs?project=Other"), Texts{"Other Crash u2"});
    EXPECT_EQ(texts("/logs?type=Crash&uid=u2"), (Texts{"ZuqOvandrel Crash u2", "Other Crash u2"}));
    EXPECT_EQ(texts("/logs?project=ZuqOvandrel&uid=u1"), Texts{"ZuqOvandrel Crash u1"});
    // The bound is inclusive: the row received at exactly 2000 is still listed, while the one at
    // 1000 is not.
    EXPECT_EQ(texts("/logs?since=2000"), (Texts{"ZuqOvandrel Crash u2", "Other Crash u2", "ZuqOvandrel Warn u2"}));
    EXPECT_EQ(texts("/logs?since=4001"), Texts{});
    // Three rows have the type Crash; the limit of 2 leaves out the oldest, received at 1000.
    EXPECT_EQ(texts("/logs?limit=2&type=Crash"), (Texts{"ZuqOvandrel Crash u2", "Other Crash u2"}));
    EXPECT_EQ(texts("/logs?type=Missing"), Texts{});
    // A filter value is data, never SQL.
    EXPECT_EQ(texts("/logs?type=Crash%27%20OR%20%271%27%3D%271"), Texts{});

    // The limits 0 and 1001 lie just outside the accepted range of 1 to 1000. An empty value is an
    // error too, not a request for the default, and the page checks its limit as the listing does.
    for (const char* bad : {"/logs?since=yesterday", "/logs?since=-1", "/logs?limit=0", "/logs?limit=1001",
                            "/logs?limit=", "/logs/page?limit=x"}) {
        SCOPED_TRACE(bad);
        const auto result = Client().Get(bad);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        EXPECT_THAT(result->body, ::testing::AnyOf(HasSubstr("since must be"), HasSubstr("limit must be")));
    }
}

TEST_F(LogServiceTest, ThePageShowsTheLatestMessagesEscaped) {
    const auto empty = Client().Get(LogService::PagePath);
    ASSERT_TRUE(empty);
    EXPECT_THAT(empty->body, HasSubstr("No messages yet."));

    // Markup is put into the key, the value and the text, and through the query into type and uid,
    // since each is written to the page separately.
    const std::string body = "{\"<b>key</b>\": \"a&b\"\n}\n\n<script>alert(\"x\")</script> it's";
    ASSERT_EQ(Post("/addlog?v=2&project=ZuqOvandrel&type=%3Ci%3E&uid=u%22", body)->status, 200);
    {
        const auto page = Client().Get(LogService::PagePath);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
        // Text and header together cover the five characters that matter in HTML: <, >, double
        // quote, apostrophe and &.
        EXPECT_THAT(page->body, HasSubstr("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; it&#39;s"));
        EXPECT_THAT(page->body, HasSubstr("&lt;b&gt;key&lt;/b&gt;: a&amp;b"));
        EXPECT_THAT(page->body, HasSubstr("<td>&lt;i&gt;</td><td>u&quot;</td>"));
        // Searches the whole page, so the page's own markup may not contain a plain <script> tag
        // either.
        EXPECT_THAT(page->body, Not(HasSubstr("<script>")));
        EXPECT_THAT(page->body, Not(HasSubstr("<b>key")));
    }
}

TEST_F(LogServiceTest, TestModesFailTheWayTheClientMustSurvive) {
    _server->SetMode(LogMode::Error500);
    const auto failed = Post(AddUrl, GameBody);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);

    _server->SetMode(LogMode::Drop);
    const auto dropped = Post(AddUrl, GameBody);
    EXPECT_FALSE(dropped);  // the answer was announced and then cut off
    // The checks still come first: a refused request is answered as always.
    EXPECT_EQ(Post("/addlog?v=2&project=Nobody", GameBody)->status, 404);

    // The 30 s delay is far longer than the client's 200 ms, so the client gives up while the
    // handler is certainly still waiting. The handler holds its message until Stop.
    _server->SetMode(LogMode::Slow);
    _server->SetDelay(30s);
    auto impatient = Client();
    impatient.set_read_timeout(200ms);
    const auto timedOut = impatient.Post(AddUrl, "{}\n\nslow", "text/plain");
    EXPECT_FALSE(timedOut);
    // Read tells a timeout while waiting for the answer from a connection that was never made.
    EXPECT_EQ(timedOut.error(), httplib::Error::Read);

    // Changing the mode does not release the handler that is already waiting; it affects the
    // requests that come after.
    _server->SetMode(LogMode::Normal);
    ASSERT_EQ(Post(AddUrl, "{}\n\nnormal")->status, 200);
    // Neither the failed nor the dropped message was stored; the slow one is still waiting.
    const auto logs = List();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["text"], "normal");

    // Stopping ends the slow wait and joins the handler, which then stores the message it held.
    _server->Stop();
    EXPECT_FALSE(_server->IsRunning());
    // The store can still be read through the object after Stop, when HTTP no longer answers. The
    // empty filter matches everything.
    const auto stored = _server->Service().Store().Find({});
    ASSERT_EQ(stored.size(), 2u);
    // The slow message was posted first but stored last, so it is the newest.
    EXPECT_EQ(stored[0].text, "slow");
    EXPECT_THROW(_server->SetDelay(-1ms), UsageError);
}

TEST(LogModeNames, RoundTripAndRejectOthers) {
    for (LogMode mode : {LogMode::Normal, LogMode::Error500, LogMode::Slow, LogMode::Drop}) {
        EXPECT_EQ(ParseLogMode(LogModeName(mode)), mode);
    }
    // Names are matched with their case, and "malformed" is a mode of the configuration service,
    // not of the log.
    for (const char* name : {"", "Drop", "500", "malformed"}) EXPECT_FALSE(ParseLogMode(name)) << name;
}

TEST(LogServiceSettings, RejectsBadValuesAndAFolderThatCannotBeMade) {
    testsupport::TempFolder folder{"ovandrel-log-settings"};
    // Starts from settings that are otherwise valid and applies a single change, so a throw can be
    // put down to that change.
    const auto with = [&](auto change) {
        LogSettings settings;
        settings.dataDir = folder.Path();
        change(settings);
        return settings;
    };
    EXPECT_THROW(LogService(with([](LogSettings& s) { s.projects.clear(); })), UsageError);
    EXPECT_THROW(LogService(with([](LogSettings& s) { s.projects = {""}; })), UsageError);
    EXPECT_THROW(LogService(with([](LogSettings& s) { s.maxBodyBytes = 0; })), UsageError);
    EXPECT_THROW(LogService(with([](LogSettings& s) { s.delay = -1ms; })), UsageError);
    // No folder can be made beneath a regular file, so this fails in the file system and not in
    // the checks of the values, hence the other error type.
    const auto file = folder.Write("occupied", "a file, not a folder");
    EXPECT_THROW(LogService(with([&](LogSettings& s) { s.dataDir = file / "data"; })), ServiceError);
}

}  // namespace
}  // namespace services
