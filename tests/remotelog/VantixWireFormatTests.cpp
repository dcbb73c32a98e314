/*
 * Checks the requests that a log turns into, and how the returned task ends, without a network.
 * Each client chains a config, a recording HTTP manager, a backend and a manager. The manager puts
 * a header made from the log's pairs before the text and passes the result to the backend, which
 * cleans it, applies the size limit, builds the URL and registers the request. The recorder keeps
 * that request and answers either at once or when the test says so, so results can be read
 * straight after the call. Some tests skip the manager and call the backend directly to see its
 * rules without a header.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "remotelog/RecordingHttpManager.h"
#include "remotelog/VantixConfig.h"
#include "remotelog/VantixException.h"
#include "remotelog/VantixHttpBackend.h"
#include "remotelog/VantixManager.h"
#include "remotelog/VantixManagerExtensions.h"
#include "tasks/TaskTestSupport.h"
#include "util/Errors.h"

// What reaches the wire for a log: URL, method, content type and body, byte for byte, through
// the real manager and backend over a manager that records the requests.

namespace remotelog {
namespace {

using testing::RecordingHttpManager;
using Opt = std::optional<std::string>;

// Only a prefix for the expected URLs; nothing has to listen there, since the recorder takes the
// requests.
constexpr const char* Url = "http://127.0.0.1:8085/addlog";

// One complete sending chain with its parts in reach. Members are initialized in the order they
// are declared and each uses earlier ones, so config and http must stay above backend, and backend
// above manager.
struct Client {
    // The defaults refuse a body of more than 2048000 bytes and send no version; a test overrides
    // just what it is about.
    explicit Client(std::int32_t maxLogSize = 2048000, bool throwWhenTooLong = true, Opt version = std::nullopt)
        : config(std::make_shared<const VantixConfig>(Url, "ZuqOvandrel", maxLogSize, false, throwWhenTooLong,
                                                      std::move(version))),
          http(std::make_shared<RecordingHttpManager>()),
          backend(std::make_shared<VantixHttpBackend>(config, http)),
          manager(config, backend) {}

    std::shared_ptr<const VantixConfig> config;
    std::shared_ptr<RecordingHttpManager> http;
    std::shared_ptr<VantixHttpBackend> backend;
    VantixManager manager;
};

TEST(VantixWireFormat, APostOfPlainTextToTheUrlWithItsQuery) {
    Client client(2048000, true, "1.4.2");
    const auto sent = VantixManagerExtensions::Send(client.manager, std::string("Error"), "boom",
                                                    LogParameters{{"uid", "user 1"}, {"build", "7"}});
    // The recorder answers at once unless told otherwise, so the task has already ended here.
    ASSERT_EQ(sent.Status(), tasks::KiwoTaskStatus::Resolved);
    ASSERT_EQ(client.http->sent.size(), 1u);
    const http::HttpRequest& request = *client.http->sent[0].request;
    EXPECT_EQ(request.Method.Method(), "POST");
    // The uid goes only into the query and the build only into the header, while the version from
    // the config appears in both.
    EXPECT_EQ(request.RequestUri, std::string(Url) + "?v=2&project=ZuqOvandrel&type=Error&uid=user%201&version=1.4.2");
    ASSERT_TRUE(request.Content.has_value());
    EXPECT_EQ(request.Content->Headers().FirstValue("Content-Type"), Opt("text/plain")) << "no charset parameter";
    EXPECT_EQ(client.http->Body(), "{\"build\": \"7\",\n\"version\": \"1.4.2\"\n}\n\nboom");
}

TEST(VantixWireFormat, QueryValuesArePercentEncodedAndLeftOutWhenAbsentOrEmpty) {
    struct Case {
        Opt type, uid, version;
        std::string query;
    };
    // Empty values are treated like absent ones. Encoding works on UTF-8 bytes with upper-case
    // hex, so a two-byte character gives two escapes, while '-', '.', '_' and '~' stay. A plus
    // becomes %2B because servers commonly read a bare one as a space.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, std::nullopt, "?v=2&project=P"},
        {"", "", "", "?v=2&project=P"},
        {"Warning", std::nullopt, "", "?v=2&project=P&type=Warning"},
        {"a b&c=d", "u/1?x", "1.0-rc_1~", "?v=2&project=P&type=a%20b%26c%3Dd&uid=u%2F1%3Fx&version=1.0-rc_1~"},
        {"\xC3\xA9t\xC3\xA9", "%", "+", "?v=2&project=P&type=%C3%A9t%C3%A9&uid=%25&version=%2B"},
    };
    Client client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(client.backend->BuildRequestUri("P", c.type, c.uid, c.version), std::string(Url) + c.query);
    }
    // The project name is encoded by the same rule as the optional values.
    EXPECT_EQ(client.backend->BuildRequestUri("Zuq Ovandrel", {}, {}, {}),
              std::string(Url) + "?v=2&project=Zuq%20Ovandrel");
}

TEST(VantixWireFormat, TheHeaderListsThePairsButUidThenTheVersion) {
    struct Case {
        const char* name;
        LogParameters pairs;
        Opt version;
        std::string body;
        Opt uid;
    };
    // A uid key is matched in any case and moved to the query, so a log with nothing else has the
    // header {}. Otherwise pairs are joined by a comma and a line feed, and a line feed precedes
    // the closing brace. Control characters in a pair become JSON escapes, whereas a raw tab in
    // text given to the backend is removed.
    const std::vector<Case> cases{
        {"no pairs, no version", {}, std::nullopt, "{}\n\ntext", std::nullopt},
        {"only a uid", {{"uid", "u1"}}, std::nullopt, "{}\n\ntext", "u1"},
        {"uid in any case", {{"UID", "u1"}, {"a", "b"}}, std::nullopt, "{\"a\": \"b\"\n}\n\ntext", "u1"},
        {"the last uid wins", {{"uid", "u1"}, {"Uid", "u2"}}, std::nullopt, "{}\n\ntext", "u2"},
        {"version only", {}, "2.0", "{\"version\": \"2.0\"\n}\n\ntext", std::nullopt},
        {"pairs in order, then the version",
         {{"build", "1.0"}, {"platform", "Android"}, {"logtype", "Error"}},
         "3",
         "{\"build\": \"1.0\",\n\"platform\": \"Android\",\n\"logtype\": \"Error\",\n\"version\": \"3\"\n}\n\ntext",
         std::nullopt},
        {"JSON escapes",
         {{"k\"ey", "a\\b\n\t\x01"}},
         std::nullopt,
         "{\"k\\\"ey\": \"a\\\\b\\n\\t\\u0001\"\n}\n\ntext",
         std::nullopt},
        {"an empty value stays", {{"logtype", ""}}, std::nullopt, "{\"logtype\": \"\"\n}\n\ntext", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The version belongs to the config, so each case needs a client of its own.
        Client client(2048000, true, c.version);
        client.manager.Send(LogEntry(std::string("T"), "text", c.pairs));
        ASSERT_EQ(client.http->sent.size(), 1u);
        EXPECT_EQ(client.http->Body(), c.body);
        const std::string& uri = client.http->sent[0].request->RequestUri;
        const std::size_t at = uri.find("&uid=");
        // Takes the text between "&uid=", which is 5 characters, and the next '&'. With at = 40
        // and that '&' at 47, it starts at 45 and takes 47 - 40 - 5 = 2 characters. If uid comes
        // last, find gives npos and substr stops at the end of the string.
        EXPECT_EQ(at == std::string::npos ? Opt() : Opt(uri.substr(at + 5, uri.find('&', at + 1) - at - 5)), c.uid);
    }
}

TEST(VantixWireFormat, IllegalCharactersAreRemovedFromTextBodies) {
    struct Case {
        std::string in, out;
    };
    std::string allIllegal;
    // Collects the codes below 0x20 except line feed and carriage return, which makes 30; with
    // 0x7F added below there are 31. The first is a NUL, which std::string holds like any other
    // character.
    for (int c = 0; c < 0x20; ++c) {
        if (c != '\n' && c != '\r') allIllegal += static_cast<char>(c);
    }
    allIllegal += '\x7F';
    // The NUL case passes its length of 8, because a string built from the bare literal would end
    // at "nul". Bytes that are not valid UTF-8 are not dropped: each bad one here becomes U+FFFD,
    // the bytes EF BF BD.
    const std::vector<Case> cases{
        {"tab\there\abell", "tabherebell"},
        {"line\nfeed\r\nand return\r", "line\nfeed\r\nand return\r"},
        {"a" + allIllegal + "b", "ab"},
        {std::string("nul\0byte", 8), "nulbyte"},
        {"\xC3\xA9\t\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
        {"bad \xFF utf8 \xC3", "bad \xEF\xBF\xBD utf8 \xEF\xBF\xBD"},
    };
    Client client;
    for (const Case& c : cases) {
        client.backend->Send("P", c.in, {}, {}, {});
        // The client is shared by all the cases, so the newest request is the last one recorded.
        EXPECT_EQ(client.http->Body(client.http->sent.size() - 1), c.out);
    }
    // Order counts in this comparison: ascending codes, then 0x7F. All of them are below 0x80, so
    // widening from char keeps their values even where char is signed.
    EXPECT_EQ(VantixHttpBackend::GetDefaultFrobiddenSymbols(),
              std::vector<char32_t>(allIllegal.begin(), allIllegal.end()));
    // Byte bodies go as they are.
    client.backend->Send("P", std::vector<std::uint8_t>{'a', '\t', 'b'}, {}, {}, {});
    EXPECT_EQ(client.http->Body(client.http->sent.size() - 1), "a\tb");
}

TEST(VantixWireFormat, BodiesAreCutOrRefusedAtTheByteLimitWithoutSplittingACharacter) {
    const std::string euro = "\xE2\x82\xAC";  // three bytes
    struct Case {
        const char* name;
        std::int32_t max;
        bool refuse;
        std::string in;
        Opt sent;  // none: refused
    };
    // A cut backs up to the last whole character: of five 3-byte characters only three fit in 10
    // bytes, so 9 are sent and one byte stays unused. With "ab" and a 3-byte character at limit 4,
    // the character would end at byte 5, so only "ab" remains. In the cleaning case 5 bytes shrink
    // to 3 and then just fit.
    const std::vector<Case> cases{
        {"12 ASCII bytes cut to 10", 10, false, "abcdefghijkl", "abcdefghij"},
        {"five 3-byte characters cut to three", 10, false, euro + euro + euro + euro + euro, euro + euro + euro},
        {"a character that would cross the limit goes", 4, false, "ab" + euro, "ab"},
        {"exactly the limit is sent whole", 10, true, "abcdefghij", "abcdefghij"},
        {"exactly the limit in characters", 9, true, euro + euro + euro, euro + euro + euro},
        {"one byte more is refused", 10, true, "abcdefghijk", std::nullopt},
        {"a split character is refused", 8, true, euro + euro + euro, std::nullopt},
        {"cleaning comes before the limit", 3, true, "a\tb\tc", "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(c.max, c.refuse);
        const auto sent = client.backend->Send("P", c.in, {}, {}, {});
        if (c.sent) {
            ASSERT_EQ(sent.Status(), tasks::KiwoTaskStatus::Resolved);
            EXPECT_EQ(client.http->Body(), *c.sent);
        } else {
            // An oversized body gives a rejected task, not an exception from the call, so callers
            // have to look at the task to notice it.
            ASSERT_EQ(sent.Status(), tasks::KiwoTaskStatus::Rejected);
            EXPECT_TRUE(tasks::testing::Holds<LogTooLongException>(sent.Error()));
            EXPECT_EQ(util::ErrorMessage(sent.Error()),
                      "Log message exceeds maximum length of " + std::to_string(c.max) + " bytes");
            EXPECT_TRUE(client.http->sent.empty()) << "nothing is sent";
        }
    }
    // The byte form: cut, or refused past the limit.
    Client cut(4, false);
    cut.backend->Send("P", std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e'}, {}, {}, {});
    EXPECT_EQ(cut.http->Body(), "abcd");
    Client refused(4, true);
    // The same five bytes that were cut to four above are refused here, since only the flag
    // differs.
    const auto tooLong = refused.backend->Send("P", std::vector<std::uint8_t>{'a', 'b', 'c', 'd', 'e'}, {}, {}, {});
    EXPECT_TRUE(tasks::testing::Holds<LogTooLongException>(tooLong.Error()));
}

TEST(VantixWireFormat, TheGamesLimitRefusesOneByteOverTwoMillionAndFortyEightThousand) {
    Client client;
    // The limit is inclusive: 2048000 one-byte characters pass, and one more is rejected.
    EXPECT_EQ(client.backend->Send("P", std::string(2048000, 'x'), {}, {}, {}).Status(),
              tasks::KiwoTaskStatus::Resolved);
    const auto over = client.backend->Send("P", std::string(2048001, 'x'), {}, {}, {});
    EXPECT_EQ(util::ErrorMessage(over.Error()), "Log message exceeds maximum length of 2048000 bytes");
    // Only the first body was recorded; the refused one never reached the HTTP manager.
    EXPECT_EQ(client.http->sent.size(), 1u);
}

TEST(VantixWireFormat, OnlyTwoHundredsAreDelivered) {
    struct Case {
        int status;
        Opt reason;
        std::string error;  // empty: delivered
    };
    // 199 and 299 test the edges of the accepted range, and 302 shows that a redirect counts as a
    // failure. The message uses a name for 404, 500 and 302 but the number for 0 and 199. A
    // missing reason leaves nothing after "reason=".
    const std::vector<Case> cases{
        {200, std::nullopt, ""},
        {204, std::nullopt, ""},
        {299, std::nullopt, ""},
        {404, "HTTP/1.1 404 Not Found",
         "Got unexpected status from server: response.statusCode == NotFound reason=HTTP/1.1 404 Not Found"},
        {500, std::nullopt, "Got unexpected status from server: response.statusCode == InternalServerError reason="},
        {0, "Couldn't connect to server",
         "Got unexpected status from server: response.statusCode == 0 reason=Couldn't connect to server"},
        {199, std::nullopt, "Got unexpected status from server: response.statusCode == 199 reason="},
        {302, std::nullopt, "Got unexpected status from server: response.statusCode == Found reason="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Client client;
        // Set before sending, so that the task can be seen pending; the recorder would otherwise
        // answer within Send.
        client.http->answerAtOnce = false;
        client.http->status = c.status;
        client.http->reason = c.reason;
        const auto sent = client.manager.Send(LogEntry("x"));
        EXPECT_EQ(sent.Status(), tasks::KiwoTaskStatus::Pending) << "it waits for the answer";
        // Answers the first recorded request; the task ends within this call, so no waiting is
        // needed.
        client.http->Answer(0);
        if (c.error.empty()) {
            EXPECT_EQ(sent.Status(), tasks::KiwoTaskStatus::Resolved);
        } else {
            ASSERT_EQ(sent.Status(), tasks::KiwoTaskStatus::Rejected);
            // A bad status rejects with a different type from an oversized body, so callers can
            // tell a failed delivery from a refused log.
            EXPECT_TRUE(tasks::testing::Holds<VantixSendException>(sent.Error()));
            EXPECT_EQ(util::ErrorMessage(sent.Error()), c.error);
        }
    }
}

// Bad arguments throw out of the call itself, unlike a size or delivery failure, which comes back
// in the task.
TEST(VantixWireFormat, ArgumentErrorsAreRaisedAtOnce) {
    Client client;
    // Runs the action, expects it to raise, and gives the parameter name the error carries.
    const auto param = [](auto&& action) { return tasks::testing::ParamOf(tasks::testing::Raised(action)); };
    const auto message = [](auto&& action) {
        return tasks::testing::ArgumentErrorOf(tasks::testing::Raised(action)).message;
    };
    EXPECT_EQ(param([&] { client.backend->Send("", "x", {}, {}, {}); }), "project");
    EXPECT_EQ(message([&] { client.backend->Send("", "x", {}, {}, {}); }), "Project name cannot be null or empty");
    // The empty body is written with its type, because a bare {} would fit both the text and the
    // byte overload.
    EXPECT_EQ(param([&] { client.backend->Send("P", std::string(), {}, {}, {}); }), "logBody");
    EXPECT_EQ(message([&] { client.backend->Send("P", std::string(), {}, {}, {}); }),
              "Log body cannot be null or empty");
    EXPECT_EQ(param([&] { client.backend->Send("P", std::vector<std::uint8_t>{}, {}, {}, {}); }), "logBody");
    EXPECT_EQ(param([&] { client.manager.Send(std::vector<std::uint8_t>{}, {}, {}); }), "logBody");
    // Null dependencies are refused in the constructors, so no backend or manager exists without
    // its parts.
    EXPECT_EQ(param([&] { VantixHttpBackend(nullptr, client.http); }), "config");
    EXPECT_EQ(param([&] { VantixHttpBackend(client.config, nullptr); }), "httpManager");
    EXPECT_EQ(param([&] { VantixManager(nullptr, client.backend); }), "config");
    EXPECT_EQ(param([&] { VantixManager(client.config, nullptr); }), "backend");
    // Every check came before any request was made, so the next send is the first one recorded and
    // can be read at index 0.
    EXPECT_TRUE(client.http->sent.empty());

    // The byte form of the manager sends the bytes as they are, with its type and uid.
    client.manager.Send(std::vector<std::uint8_t>{'r', 'a', 'w'}, Opt("crash"), Opt("u"));
    // No header comes before the bytes, unlike in the text form, which would have put at least {}
    // and a blank line there.
    EXPECT_EQ(client.http->Body(), "raw");
    EXPECT_EQ(client.http->sent[0].request->RequestUri, std::string(Url) + "?v=2&project=ZuqOvandrel&type=crash&uid=u");
}

}  // namespace
}  // namespace remotelog
