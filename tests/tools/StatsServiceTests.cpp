/*
 * Drives a StatsServer over loopback HTTP and checks what it answers, what it stores and what its
 * pages show. The fixture starts a server before a test, sends event bodies through Post, and
 * reads the outcome back either as parsed JSON figures through Stats or straight from the server's
 * store through Stored. RawExchange bypasses the HTTP client where a test needs a request without
 * a content type or the exact bytes of an answer. A test that needs other settings calls
 * StartServer again, which stops the running server before the next one takes over the same data
 * folder. The last two tests use no server: they check the mode names and the settings that
 * StatsService refuses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "services/ServiceErrors.h"
#include "services/StatsBody.h"
#include "services/StatsServer.h"
#include "services/StatsService.h"
#include "services/StatsStore.h"
#include "support/TempFolder.h"

namespace services {
namespace {

using namespace std::chrono_literals;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

/// A complete frame-rate event as the game sends it, and its start of session.
const std::string FpsEvent =
    R"({"type":"fps_count","v":"2","fps/ui8":58,"user_status/pd8":"online","project":"ZuqOvandrel",)"
    R"("version/pd16":"1.4.2","env/pd32":"Android","uid":"dev-1","advertising_id/s":"empty","payer/pd8":"0",)"
    R"("cash_paid/m1":"0.0","regdate":"1766550000","visits":12,"last_played_level_name/pd16":"0",)"
    R"("last_played_level_id/ui32":0})";
// Its members stand in the order and compact form in which the store is expected to write them
// back, because a test compares the stored parameters with this text byte for byte. Adding a space
// or reordering members here would break that comparison.
const std::string SessionStartEvent =
    R"({"type":"session_start","v":"2","last_visit/datetime":"1766553600","session_id/ui64":12,)"
    R"("user_status/pd8":"online","project":"ZuqOvandrel","uid":"dev-1","visits":11})";

// Uses the wall clock in Unix milliseconds, the scale of StoredEvent::receivedMs, so that the two
// can be compared directly.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// A body of one event with the two members every event needs and `member` (name and JSON value).
std::string OneMember(const std::string& name, const std::string& value) {
    // Doubled braces are fmt's escape for literal ones. OneMember("fps/ui8", "0") gives
    // [{"type":"t","v":"2","fps/ui8":0}]. Both arguments go in unescaped, so a string value must
    // bring its own quotes.
    return fmt::format(R"([{{"type":"t","v":"2","{}":{}}}])", name, value);
}

// Adds quotes but escapes nothing, so the text must not hold a quote, a backslash or a control
// character.
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

/// A JSON array of `count` strings of `bytes` letters each.
std::string Strings(int count, std::size_t bytes) {
    std::string array = "[";
    // The comma goes in front of an element, except the first, so none is left trailing:
    // Strings(2, 1) gives ["a","a"].
    for (int i = 0; i < count; ++i) array += (i ? "," : "") + Quoted(std::string(bytes, 'a'));
    return array + "]";
}

/// Sends `request` on a fresh loopback connection to `port` and returns every byte the server
/// sent before it closed the connection.
std::string RawExchange(int port, const std::string& request) {
    // A plain socket is used because the HTTP client would fill in headers itself and would report
    // a missing answer only as an error, not as the bytes received.
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(socket, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Five seconds without data makes recv fail instead of hanging the test. Requests passed in
    // should ask for "Connection: close", or a kept-open connection would hold the read loop until
    // this limit.
    timeval timeout{5, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    std::string received;
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE
    // that would end the test program. A partial send counts as a failure too, since the server
    // would otherwise wait for the rest of the request.
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        ssize_t read = 0;
        // recv returns 0 when the peer closes and -1 on an error or the timeout. Either ends the
        // loop, and the bytes received up to then are kept.
        while ((read = ::recv(socket, buffer, sizeof(buffer), 0)) > 0)
            received.append(buffer, static_cast<std::size_t>(read));
    } else {
        // A non-fatal failure is recorded because the fatal macros need a function returning void;
        // the caller then gets an empty string.
        ADD_FAILURE() << "cannot send to port " << port;
    }
    ::close(socket);
    return received;
}

/// A statistics server on a free loopback port keeping its store in a folder that does not exist yet.
class StatsServiceTest : public ::testing::Test {
protected:
    // Gives a test a running server with default settings. If the port assertion in StartServer
    // fails here, GoogleTest skips the test body.
    void SetUp() override { StartServer(StatsSettings{}); }

    // Takes the settings by value because it overwrites dataDir, so a caller's own choice of
    // folder is lost. Called from a test body, a failed assertion returns only from this function,
    // not from the test.
    void StartServer(StatsSettings settings) {
        // The old server must have stopped before its successor starts, because both keep their
        // store in the same folder.
        if (_server) _server->Stop();
        settings.dataDir = _folder.Path() / "data" / "nested";
        _server = std::make_unique<StatsServer>(settings);
        _server->Start();
        ASSERT_GT(_server->Port(), 0);
    }

    // Builds a new client for each call, so no connection or changed timeout carries over from one
    // request to the next. The port is read at call time and therefore follows a restart through
    // StartServer.
    httplib::Client Client() const {
        httplib::Client client("127.0.0.1", _server->Port());
        client.set_connection_timeout(2s);
        client.set_read_timeout(5s);
        return client;
    }

    // The result tests false when no answer arrived at all; an HTTP error status still gives a
    // true result. Callers therefore check the result before they look at its status.
    httplib::Result Post(const std::string& body, const std::string& path = StatsService::EventPath,
                         const std::string& contentType = "text/plain") {
        return Client().Post(path, body, contentType);
    }

    /// GET `target` answered 200 with JSON.
    nlohmann::json Stats(const std::string& target = StatsService::StatsPath) {
        // Only for targets that must succeed. Expectations are used because a function with a
        // return value cannot hold ASSERT macros; without an answer the caller gets a null JSON
        // value. Tests of refused queries call Client().Get themselves, since a plain-text refusal
        // would make the parse throw.
        const auto result = Client().Get(target);
        EXPECT_TRUE(result) << target;
        if (!result) return {};
        EXPECT_EQ(result->status, 200) << target << ": " << result->body;
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
        return nlohmann::json::parse(result->body);
    }

    // Reads the store object directly rather than over HTTP, so it still works once the server has
    // been stopped. The limit of 1000 lies well above what a test here stores, so sizes compared
    // with it are not cut short.
    std::vector<StoredEvent> Stored() {
        EventFilter all;
        all.limit = 1000;
        return _server->Service().Store().Find(all);
    }

    // Declared before the server because members are destroyed in reverse order: the server goes
    // first, while the folder holding its store still exists.
    testsupport::TempFolder _folder{"ovandrel-stats-service"};
    std::unique_ptr<StatsServer> _server;
};

TEST_F(StatsServiceTest, StoresEveryEventOfABodyFieldByField) {
    // The two clock readings enclose the request, so the time of receipt must fall between them.
    // The comparisons below include both ends, since everything may happen within one millisecond.
    const std::int64_t before = NowMs();
    const auto result = Post("[" + FpsEvent + "," + SessionStartEvent + "]");
    const std::int64_t after = NowMs();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(result->body), (nlohmann::json{{"accepted", 2}}));

    const auto events = Stored();  // newest first
    ASSERT_EQ(events.size(), 2u);
    // Ids grow in the order of the events within the body, so the first one sent, the frame-rate
    // event, is the older row at index 1.
    EXPECT_LT(events[1].id, events[0].id);
    EXPECT_EQ(events[1].type, "fps_count");
    EXPECT_EQ(events[1].project, "ZuqOvandrel");
    EXPECT_EQ(events[1].uid, "dev-1");
    // Every member, in the order sent, with strings and numbers kept apart.
    EXPECT_EQ(events[1].parameters, FpsEvent);
    EXPECT_EQ(events[0].type, "session_start");
    EXPECT_EQ(events[0].parameters, SessionStartEvent);
    for (const auto& event : events) {
        EXPECT_GE(event.receivedMs, before);
        EXPECT_LE(event.receivedMs, after);
    }
    // The server has to create both missing levels, "data" and "nested", before it can put its
    // store there.
    EXPECT_TRUE(std::filesystem::exists(_folder.Path() / "data" / "nested" / StatsStore::FileName));

    // The plural path takes the same bodies; an empty array is accepted and stores nothing; a
    // number as project or uid is kept as its text, and JSON escapes are decoded then written again.
    const auto plural = Post(R"([{"type":"registration","v":"2","project":7,"uid":"caf\u00e9 \"q\""}])",
                             StatsService::EventsPath, "text/plain; charset=utf-8");
    ASSERT_TRUE(plural);
    EXPECT_EQ(plural->status, 200) << plural->body;
    const auto empty = Post("[]");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 200);
    EXPECT_EQ(nlohmann::json::parse(empty->body), (nlohmann::json{{"accepted", 0}}));
    const auto all = Stored();
    // Two events from the first body, one from the plural path and none from the empty array.
    ASSERT_EQ(all.size(), 3u);
    // The project column holds the text "7", while the parameters checked below still carry the
    // bare number 7.
    EXPECT_EQ(all[0].project, "7");
    EXPECT_EQ(all[0].uid, "caf\xc3\xa9 \"q\"");
    EXPECT_EQ(all[0].parameters,
              "{\"type\":\"registration\",\"v\":\"2\",\"project\":7,\"uid\":\"caf\xc3\xa9 \\\"q\\\"\"}");
}

TEST_F(StatsServiceTest, ChecksEveryPostfixAtItsBoundsAndOnePast) {
    // One member posted alone in an otherwise valid event, so a refusal can only come from this
    // name and value.
    struct Case {
        std::string name;
        std::string value;   // JSON text
        std::string reason;  // empty when accepted, else part of the fault
    };
    // One character of two bytes. 250 of them make exactly 500 bytes and pass; 251 make 502 and
    // fail, although both counts are far below 500 characters. This pins the string limit to
    // bytes.
    const std::string twoByte = "\xc3\xa9";
    std::string twoByte250, twoByte251;
    for (int i = 0; i < 250; ++i) twoByte250 += twoByte;
    twoByte251 = twoByte250 + twoByte;
    // Bounds come in pairs, the last value taken and the first one refused. The JSON parser
    // decides some reasons: 58.0 is read as a floating-point number although it is whole, and
    // 18446744073709551616, one past the largest 64-bit value, also becomes floating point, hence
    // the message about a fraction. 9223372036854775808 still fits an unsigned 64-bit integer, so
    // for i64 it is reported as out of range instead. In arrays the reason names the element,
    // counted from 0.
    const std::vector<Case> cases{
        {"fps/ui8", "0", ""},
        {"fps/ui8", "255", ""},
        {"fps/ui8", "256", "256 is out of range 0 to 255"},
        {"fps/ui8", "-1", "-1 is out of range 0 to 255"},
        {"fps/ui8", "\"58\"", "expected a whole number from 0 to 255 (got the string \"58\")"},
        {"fps/ui8", "58.0", "expected a whole number from 0 to 255 (got a number with a fraction or an exponent)"},
        {"fps/ui8", "true", "(got true)"},
        {"fps/ui8", "null", "(got null)"},
        {"w/ui16", "65535", ""},
        {"w/ui16", "65536", "65536 is out of range 0 to 65535"},
        {"w/ui32", "4294967295", ""},
        {"w/ui32", "4294967296", "4294967296 is out of range 0 to 4294967295"},
        {"w/ui32", "-1", "-1 is out of range"},
        {"w/ui64", "18446744073709551615", ""},
        {"w/ui64", "-1", ""},  // the client does not check its 64-bit postfixes
        {"w/ui64", "18446744073709551616", "expected a whole number (got a number with a fraction"},
        {"w/i8", "-128", ""},
        {"w/i8", "127", ""},
        {"w/i8", "-129", "-129 is out of range -128 to 127"},
        {"w/i8", "128", "128 is out of range -128 to 127"},
        {"w/i16", "-32768", ""},
        {"w/i16", "32767", ""},
        {"w/i16", "-32769", "is out of range -32768 to 32767"},
        {"w/i16", "32768", "is out of range -32768 to 32767"},
        {"w/i32", "-2147483648", ""},
        {"w/i32", "2147483647", ""},
        {"w/i32", "-2147483649", "is out of range -2147483648 to 2147483647"},
        {"w/i32", "2147483648", "is out of range -2147483648 to 2147483647"},
        {"w/i64", "-9223372036854775808", ""},
        {"w/i64", "9223372036854775807", ""},
        {"w/i64", "9223372036854775808", "9223372036854775808 is out of range"},
        {"ok/b", "\"1\"", ""},
        {"ok/b", "\"0\"", ""},
        {"ok/b", "\"2\"", "expected \"1\" or \"0\" (got \"2\")"},
        {"ok/b", "1", "expected a string (got the number 1)"},
        {"ok/b", "false", "expected a string (got false)"},
        {"name/s", Quoted(std::string(500, 'a')), ""},
        {"name/s", Quoted(std::string(501, 'a')), "the string has 501 bytes; at most 500 are taken"},
        {"name/s", Quoted(twoByte250), ""},
        {"name/s", Quoted(twoByte251), "the string has 502 bytes"},
        {"name/s", "5", "expected a string (got the number 5)"},
        {"descr/longs", Quoted(std::string(10000, 'a')), ""},
        {"descr/longs", Quoted(std::string(10001, 'a')), "the string has 10001 bytes; at most 10000 are taken"},
        {"d/pd8", Quoted(std::string(500, 'a')), ""},
        {"d/pd8", Quoted(std::string(501, 'a')), "at most 500"},
        {"d/pd16", Quoted(std::string(501, 'a')), "at most 500"},
        {"d/td8", Quoted(std::string(501, 'a')), "at most 500"},
        {"d/td16", Quoted(std::string(500, 'a')), ""},
        {"d/td16", Quoted(std::string(501, 'a')), "at most 500"},
        {"stack_head/pd32", Quoted(std::string(20000, 'a')), ""},
        {"at/d", "\"1766556000\"", ""},
        {"at/d", "\"-86400\"", ""},
        {"at/d", "\"9223372036854775807\"", ""},
        {"at/d", "\"9223372036854775808\"", "expected decimal Unix seconds"},
        {"at/d", "\"\"", "expected decimal Unix seconds (got \"\")"},
        {"at/d", "\"12a\"", "expected decimal Unix seconds (got \"12a\")"},
        {"at/d", "\"+12\"", "expected decimal Unix seconds"},
        {"at/d", "1766556000", "expected a string (got the number 1766556000)"},
        {"last_visit/datetime", "\"1766553600\"", ""},
        {"last_visit/datetime", "\"1766553600.5\"", "expected decimal Unix seconds"},
        {"from/ip", "\"192.168.0.1\"", ""},
        {"from/ip", "\"::1\"", ""},
        {"from/ip", "\"fe80::1%eth0\"", ""},
        {"from/ip", "\"256.1.1.1\"", "\"256.1.1.1\" is not an IP address"},
        {"from/ip", "\"localhost\"", "is not an IP address"},
        {"from/ip", "\"::1%\"", "is not an IP address"},
        {"cash_paid/m1", "\"0.0\"", ""},
        {"cash_paid/m1", "\"-12.5\"", ""},
        {"cash_paid/m1", "\"0\"", "expected a fixed-point amount with 1 decimals (got \"0\")"},
        {"cash_paid/m1", "\"0.00\"", "with 1 decimals"},
        {"cash_paid/m1", "\"1,5\"", "with 1 decimals"},
        {"cash_paid/m1", "0.5", "expected a string"},
        {"price/m2", "\"12.35\"", ""},
        {"price/m2", "\"12.3\"", "with 2 decimals"},
        {"price/m2", "\".35\"", "with 2 decimals"},
        {"price/m3", "\"1.000\"", ""},
        {"price/m4", "\"1.0000\"", ""},
        {"price/m5", "\"1.00000\"", ""},
        {"price/m6", "\"1.000000\"", ""},
        {"price/m6", "\"1.0000000\"", "with 6 decimals"},
        {"a/arrui8", "[]", ""},
        {"a/arrui8", "[0,255]", ""},
        {"a/arrui8", "[0,256]", "element 1: 256 is out of range 0 to 255"},
        {"a/arrui8", "[\"1\"]", "element 0: expected a whole number from 0 to 255 (got the string \"1\")"},
        {"a/arrui8", "5", "expected an array (got the number 5)"},
        {"a/arrui8", "[[1]]", "an array may not hold arrays"},
        {"a/arrui16", "[65535]", ""},
        {"a/arrui16", "[65536]", "element 0: 65536 is out of range"},
        {"a/arrui32", "[4294967295]", ""},
        {"a/arrui32", "[4294967296]", "out of range 0 to 4294967295"},
        {"a/arrui64", "[-1,18446744073709551615]", ""},
        {"a/arri8", "[-128,127]", ""},
        {"a/arri8", "[-129]", "-129 is out of range -128 to 127"},
        {"a/arri16", "[-32768,32767]", ""},
        {"a/arri16", "[32768]", "out of range -32768 to 32767"},
        {"a/arri32", "[-2147483648]", ""},
        {"a/arri32", "[-2147483649]", "out of range -2147483648 to 2147483647"},
        {"a/arri64", "[-9223372036854775808,9223372036854775807]", ""},
        {"a/arri64", "[9223372036854775808]", "out of range"},
        {"tags/arrpd8", Strings(10, 500), ""},
        {"tags/arrpd8", Strings(11, 1), "more than 10 strings; at most 10 are taken"},
        {"tags/arrpd8", Strings(1, 501), "element 0: the string has 501 bytes; at most 500 are taken"},
        {"tags/arrpd8", "[1]", "element 0: expected a string (got the number 1)"},
        {"tags/arrpd8", "[{}]", "an array may not hold objects"},
        {"tags/arrpd16", Strings(11, 1), "more than 10 strings"},
        {"tags/arrtd8", Strings(1, 501), "at most 500"},
        {"tags/arrtd16", Strings(10, 1), ""},
        {"name/s", "[\"a\"]", "expected a single value (got an array)"},
        {"name/s", "{}", "expected a value that is not an object"},
        // Names without a known postfix are the server's own keys: a string or a number.
        {"uid", "\"dev-1\"", ""},
        {"visits", "12", ""},
        {"rate", "1.5", ""},
        {"x/zz", "\"any\"", ""},
        {"age", "true", "a built-in key takes a string or a number (got true)"},
        {"regdate", "null", "a built-in key takes a string or a number (got null)"},
        {"level", "[1]", "a built-in key takes a string or a number (got an array)"},
        {"/ui8", "1", "the key before the postfix is empty"},
        {"", "1", "the name is empty"},
    };
    // Counts the cases that should be stored; the comparison after the loop then also proves that
    // the refused ones left nothing behind.
    std::size_t accepted = 0;
    for (const auto& c : cases) {
        // Values run up to 20000 letters, so the trace shows only the first 40 characters.
        SCOPED_TRACE(c.name + " = " + c.value.substr(0, 40));
        const auto result = Post(OneMember(c.name, c.value));
        // Without an answer there is nothing to read, so the test stops here. A wrong status or
        // text is only an expectation, and the remaining cases still run.
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        if (c.reason.empty()) {
            EXPECT_EQ(result->status, 200) << result->body;
            ++accepted;
        } else {
            EXPECT_EQ(result->status, 400);
            // The event index is always 0 because OneMember builds a body with a single event. The
            // start of the message is compared exactly, the reason only as a part of it.
            EXPECT_THAT(result->body, StartsWith(fmt::format("Event 0, member \"{}\": ", c.name)));
            EXPECT_THAT(result->body, HasSubstr(c.reason));
        }
    }
    EXPECT_EQ(Stored().size(), accepted);
}

TEST_F(StatsServiceTest, RefusesABadBodyWholeNamingItsFirstFault) {
    struct Case {
        const char* name;
        std::string body;
        std::string reason;  // the start of the answer's text
        // Defaulted so that only the content-type case has to give one; its body is valid, which
        // leaves the header as the sole cause of the refusal.
        std::string contentType = "text/plain";
    };
    // The smallest event that is accepted: a non-empty type and the version as the string "2".
    // Placed before a faulty event, it shows that the index in the message moves on to 1.
    const std::string good = R"({"type":"a","v":"2"})";
    // The cases go from the body as a whole to its events and then to their members. Where one
    // event has two faults, x/ui8 with 300 and y/ui8 with 400, the answer names the earlier
    // member. A string of 100 letters is quoted as its first 64 followed by "..." and its full
    // size, which keeps the answer short.
    const std::vector<Case> cases{
        {"not JSON", "type=a", "The body is not valid JSON: "},
        {"empty", "", "The body is not valid JSON: "},
        {"cut short", "[" + good, "The body is not valid JSON: "},
        {"trailing text", "[" + good + "] x", "The body is not valid JSON: "},
        {"not UTF-8", "[{\"type\":\"a\xff\",\"v\":\"2\"}]", "The body is not valid JSON: "},
        {"lone surrogate", R"([{"type":"\ud800","v":"2"}])", "The body is not valid JSON: "},
        {"an object", good, "The body must be a JSON array of event objects (got an object)"},
        {"a string", "\"[]\"", "The body must be a JSON array of event objects (got the string \"[]\")"},
        {"a number in the array", "[" + good + ",1]", "Event 1 is not a JSON object (got the number 1)"},
        {"an array in the array", "[[]]", "Event 0 is not a JSON object (got an array)"},
        {"no type", "[" + good + R"(,{"v":"2"}])", "Event 1 has no \"type\""},
        {"no v", R"([{"type":"a"}])", "Event 0 has no \"v\""},
        {"empty type", R"([{"type":"","v":"2"}])",
         "Event 0, member \"type\": expected the event type as a non-empty string (got the string \"\")"},
        {"number type", R"([{"type":5,"v":"2"}])", "Event 0, member \"type\": expected the event type"},
        {"other version", R"([{"type":"a","v":"1"}])",
         "Event 0, member \"v\": expected the version \"2\" (got the string \"1\")"},
        {"number version", R"([{"type":"a","v":2}])", "Event 0, member \"v\": expected the version \"2\""},
        {"a name twice", R"([{"type":"a","v":"2","n/s":"x","n/s":"y"}])",
         "Event 0, member \"n/s\": the name appears twice"},
        {"the first of two faults", "[" + good + R"(,{"type":"a","v":"2","x/ui8":300,"y/ui8":400}])",
         "Event 1, member \"x/ui8\": 300 is out of range 0 to 255"},
        {"a long value is cut in the text", OneMember("n/b", Quoted(std::string(100, 'z'))),
         "Event 0, member \"n/b\": expected \"1\" or \"0\" (got \"" + std::string(64, 'z') + "...\" (100 bytes))"},
        {"json content", "[" + good + "]", "Content-Type must be text/plain (got 'application/json')",
         "application/json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = Post(c.body, StatsService::EventPath, c.contentType);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        EXPECT_THAT(result->body, StartsWith(c.reason));
    }
    // Post always passes a content type, so the request without one is written by hand. The server
    // treats the missing header as an empty value, which appears as '' in the answer.
    const std::string bare = "[" + good + "]";
    EXPECT_THAT(RawExchange(_server->Port(), fmt::format("POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: "
                                                         "close\r\nContent-Length: {}\r\n\r\n{}",
                                                         bare.size(), bare)),
                AllOf(StartsWith("HTTP/1.1 400"), HasSubstr("Content-Type must be text/plain (got '')")));
    // A refused body stores nothing, not even the events before its fault.
    EXPECT_TRUE(Stored().empty());

    // The media type is matched without regard to case, and parameters after the semicolon do not
    // matter. These bodies are stored, so they must come after the check that the store is empty.
    for (const char* type : {"text/plain; charset=utf-8", "Text/Plain", "text/plain;charset=UTF-8"}) {
        const auto taken = Post("[" + good + "]", StatsService::EventPath, type);
        ASSERT_TRUE(taken);
        EXPECT_EQ(taken->status, 200) << type;
    }
    // The path exists but takes only POST, so the answer is 405 with an Allow header rather than
    // 404.
    const auto get = Client().Get(StatsService::EventPath);
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 405);
    EXPECT_EQ(get->get_header_value("Allow"), "POST");
}

TEST_F(StatsServiceTest, ABodyOverTheLimitIsRefusedBeforeItIsRead) {
    // The default limit is 5 * 1024 * 1024 bytes.
    EXPECT_EQ(StatsSettings{}.maxBodyBytes, 5242880u);
    StatsSettings settings;
    settings.maxBodyBytes = 200;
    // The limit is part of the settings given to the constructor, so the server from SetUp is
    // replaced by one that has it.
    StartServer(settings);
    // The padding sits in a longs member, which takes up to 10000 bytes, so only the body limit
    // can refuse these requests.
    const std::string head = R"([{"type":"a","v":"2","pad/longs":")";
    const std::string tail = "\"}]";
    // Head and tail take 34 and 3 bytes, leaving 163 letters of padding to reach exactly 200. The
    // longer body below has 164 and so is one byte over.
    const std::string atLimit = head + std::string(200 - head.size() - tail.size(), 'p') + tail;
    ASSERT_EQ(atLimit.size(), 200u);
    const auto taken = Post(atLimit);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->status, 200) << taken->body;

    const std::string over = head + std::string(201 - head.size() - tail.size(), 'p') + tail;
    const auto refused = Post(over);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 413);
    EXPECT_EQ(refused->body, "The body has 201 bytes; at most 200 are taken\n");
    // The size comes first: a long body that is not JSON either gets 413 too.
    EXPECT_EQ(Post(std::string(300, 'x'))->status, 413);
    // Only the body of exactly 200 bytes was stored; neither refused one left a row.
    EXPECT_EQ(Stored().size(), 1u);
}

TEST_F(StatsServiceTest, TestModesFailTheWayTheClientMustSurvive) {
    const std::string body = "[" + FpsEvent + "]";
    // The mode is changed on the running server and applies from the next request, so no restart
    // is needed between the steps.
    _server->SetMode(StatsMode::Error500);
    const auto failed = Post(body);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    // The checks still come first.
    EXPECT_EQ(Post("[1]")->status, 400);

    _server->SetMode(StatsMode::Status);
    // 302 is among them because the client does not follow redirects by default, so the status
    // reaches the test unchanged.
    for (int status : {404, 302, 503}) {
        _server->SetFailureStatus(status);
        const auto answered = Client().Post(StatsService::EventPath, body, "text/plain");
        ASSERT_TRUE(answered);
        EXPECT_EQ(answered->status, status);
    }
    // A success status is no failure, and 600 lies past the last HTTP status class. Both are
    // refused when set, not when a request comes in.
    EXPECT_THROW(_server->SetFailureStatus(200), UsageError);
    EXPECT_THROW(_server->SetFailureStatus(600), UsageError);

    // The connection is closed before any byte of an answer, so the client sees no status.
    _server->SetMode(StatsMode::Drop);
    // Written out by hand so that the same bytes can be sent in Drop mode and again in Normal
    // mode, leaving the mode as the only difference between the two exchanges.
    const std::string request = fmt::format(
        "POST /event HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: text/plain\r\nContent-Length: "
        "{}\r\n\r\n{}",
        body.size(), body);
    EXPECT_EQ(RawExchange(_server->Port(), request), "");
    // The HTTP client sees the same drop as a result without any response.
    EXPECT_FALSE(Post(body));
    // The same exchange in the normal mode gets a status line, so the check above can fail.
    _server->SetMode(StatsMode::Normal);
    EXPECT_THAT(RawExchange(_server->Port(), request), StartsWith("HTTP/1.1 200"));

    _server->SetMode(StatsMode::Slow);
    // Far longer than the client's timeout of 200 ms, so the client gives up first on even a slow
    // machine.
    _server->SetDelay(30s);
    // Kept in a variable because its read timeout is changed; Post would build a client with the
    // usual five seconds.
    auto impatient = Client();
    impatient.set_read_timeout(200ms);
    const auto timedOut = impatient.Post(StatsService::EventPath, body, "text/plain");
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(timedOut.error(), httplib::Error::Read);

    // Only the normal exchange was stored; stopping ends the slow wait, which then stores its body.
    EXPECT_EQ(Stored().size(), 1u);
    // Stop cuts the 30-second wait short and returns only after the waiting request has stored its
    // event, so the count can be read at once and goes from 1 to 2.
    _server->Stop();
    EXPECT_EQ(Stored().size(), 2u);
    EXPECT_THROW(_server->SetDelay(-1ms), UsageError);
}

TEST_F(StatsServiceTest, FiguresOverAKnownSetWithTheirFilters) {
    // With no events the count is 0 but the extremes and percentiles are null, which keeps "no
    // data" apart from a real rate of 0.
    const auto empty = Stats();
    EXPECT_EQ(empty["total"], 0);
    EXPECT_EQ(
        empty["fps"],
        (nlohmann::json{
            {"count", 0}, {"min", nullptr}, {"max", nullptr}, {"p50", nullptr}, {"p90", nullptr}, {"p99", nullptr}}));

    // Extra members are appended straight after the uid, so non-empty text must start with its own
    // comma.
    const auto event = [](const std::string& type, const std::string& uid, const std::string& members,
                          const std::string& project = "ZuqOvandrel") {
        return fmt::format(R"({{"type":"{}","v":"2","project":"{}","uid":"{}"{}}})", type, project, uid, members);
    };
    std::string body = "[";
    body += event("session_end", "u1", R"(,"session_id/ui64":0,"session_duration/ui64":0)") + ",";
    body += event("session_start", "u1", R"(,"last_visit/datetime":"1","session_id/ui64":1)") + ",";
    body += event("registration", "u1", "") + ",";
    body += event("session_end", "u1", R"(,"session_id/ui64":1,"session_duration/ui64":30)") + ",";
    body += event("session_start", "u1", R"(,"last_visit/datetime":"2","session_id/ui64":2)") + ",";
    body += event("session_end", "u1", R"(,"session_id/ui64":2,"session_duration/ui64":45)") + ",";
    body += event("session_start", "u2", R"(,"session_id/ui64":7)") + ",";
    // The rates come unsorted so that the percentiles cannot be right by accident. Multiples of 20
    // go to u2 and the others to u1, five each, which shows that rates are pooled over users.
    for (int fps : {70, 10, 100, 40, 20, 90, 30, 60, 50, 80}) {
        body += event("fps_count", fps % 20 ? "u1" : "u2", fmt::format(R"(,"fps/ui8":{})", fps)) + ",";
    }
    // Closes the array after the comma left by the loop, so it has to stay last.
    body += event("fps_count", "u1", "") + "]";  // no rate: counted by type, not in the rates
    ASSERT_EQ(Post(body)->status, 200);
    // Stored lists the newest event first, so this is the time of the last event of the body just
    // sent.
    const std::int64_t firstMs = Stored().front().receivedMs;
    // Times are kept in whole milliseconds; without the pause both bodies could share one, and the
    // since filter could not separate them.
    std::this_thread::sleep_for(5ms);  // a later time received for the second body
    const std::string other = "[" + event("session_start", "u3", R"(,"session_id/ui64":3)", "Other") + "," +
                              event("fps_count", "u3", R"(,"fps/ui8":5)", "Other") + "]";
    ASSERT_EQ(Post(other)->status, 200);
    const std::int64_t secondMs = Stored().front().receivedMs;
    ASSERT_GT(secondMs, firstMs);

    // Days are counted in UTC, so the expected key is built with gmtime_r from the stored time.
    // Using local time or the current day would fail near midnight or in another time zone.
    const std::time_t seconds = static_cast<std::time_t>(firstMs / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    const std::string day = fmt::format("{:04}-{:02}-{:02}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);

    const auto mine = Stats("/stats?project=ZuqOvandrel");
    // Seven session and registration events, ten frame rates and one frame-rate event without a
    // rate.
    EXPECT_EQ(mine["total"], 18);
    EXPECT_EQ(mine["byType"],
              (nlohmann::json{{"fps_count", 11}, {"registration", 1}, {"session_end", 3}, {"session_start", 3}}));
    EXPECT_EQ(mine["byDay"], (nlohmann::json{{day, 18}}));
    // For u1 the durations 0, 30 and 45 add up to 75, and the last session id is 2. A user with
    // starts but no ends, such as u2, still gets a row with zeros.
    EXPECT_EQ(mine["sessions"], nlohmann::json::parse(R"([
        {"uid":"u1","sessionStarts":2,"lastSessionId":2,"sessionEnds":3,"totalSessionDuration":75},
        {"uid":"u2","sessionStarts":1,"lastSessionId":7,"sessionEnds":0,"totalSessionDuration":0}])"));
    // The percentiles are values that occur in the set, not interpolated ones. Over the ten sorted
    // rates p50 is the 5th, 50; p90 the 9th, 90; and p99, with 9.9 rounded up to rank 10, is 100.
    EXPECT_EQ(mine["fps"],
              (nlohmann::json{{"count", 10}, {"min", 10}, {"max", 100}, {"p50", 50}, {"p90", 90}, {"p99", 100}}));

    // Without a filter the two events of the other project join in: 18 + 2 events, a third user
    // and an eleventh rate, 5, which becomes the new minimum.
    const auto all = Stats();
    EXPECT_EQ(all["total"], 20);
    EXPECT_EQ(all["sessions"].size(), 3u);
    EXPECT_EQ(all["fps"]["count"], 11);
    EXPECT_EQ(all["fps"]["min"], 5);
    EXPECT_EQ(all["fps"]["p50"], 50);  // rank 6 of 11

    // The bound is inclusive: since equals the time of the second body, and both of its events are
    // still counted.
    const auto later = Stats(fmt::format("/stats?since={}", secondMs));
    EXPECT_EQ(later["total"], 2);
    EXPECT_EQ(later["sessions"],
              nlohmann::json::parse(R"([{"uid":"u3","sessionStarts":1,"lastSessionId":3,"sessionEnds":0,)"
                                    R"("totalSessionDuration":0}])"));
    EXPECT_EQ(later["fps"]["p99"], 5);
    EXPECT_EQ(Stats("/stats?project=Nobody")["total"], 0);
    // A filter value is bound, never written into the query.
    EXPECT_EQ(Stats("/stats?project=%27%20OR%201%3D1%20--")["total"], 0);

    // Covers text, a negative number, an empty value and digits followed by a letter. The last
    // entry shows that the page applies the same rule as the JSON path.
    for (const char* bad : {"/stats?since=yesterday", "/stats?since=-1", "/stats?since=", "/stats/page?since=1x"}) {
        SCOPED_TRACE(bad);
        const auto result = Client().Get(bad);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        EXPECT_EQ(result->body, "since must be a time in Unix milliseconds\n");
    }
}

TEST_F(StatsServiceTest, TheDashboardEscapesWhatArrivedAndChartsTheFrameRate) {
    // Asked before anything is stored, so both placeholders must appear and the chart must be left
    // out rather than drawn empty.
    const auto first = Client().Get("/");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_THAT(first->body, HasSubstr("No events yet."));
    EXPECT_THAT(first->body, HasSubstr("No frame rates yet."));
    EXPECT_THAT(first->body, Not(HasSubstr("<svg")));

    // Markup is put into the type, the uid and a member value, which the page shows in different
    // places. The second event exists so that a uid with markup also reaches the sessions table.
    const std::string hostile =
        R"([{"type":"<i>t</i>","v":"2","uid":"<script>alert(\"x\")</script>","note/s":"a&b 'q'"},)"
        R"({"type":"session_start","v":"2","uid":"<b>u</b>","session_id/ui64":4}])";
    ASSERT_EQ(Post(hostile)->status, 200);
    std::string rates = "[";
    // Neither rising nor falling, so points drawn in sorted order would fail the height checks
    // below. The rate 30 comes first and is therefore the one without a leading comma.
    for (int fps : {30, 90, 60}) {
        rates += fmt::format(R"({}{{"type":"fps_count","v":"2","uid":"dev","fps/ui8":{}}})", fps == 30 ? "" : ",", fps);
    }
    ASSERT_EQ(Post(rates + "]")->status, 200);

    // The root and the page path must show the same dashboard, so both go through the same checks.
    for (const char* path : {"/", StatsService::PagePath}) {
        SCOPED_TRACE(path);
        const auto page = Client().Get(path);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
        const std::string& html = page->body;
        EXPECT_THAT(html, HasSubstr("<meta http-equiv=\"refresh\""));
        EXPECT_THAT(html, HasSubstr("<a href=\"/logs/page\">"));
        EXPECT_THAT(
            html, HasSubstr("<td>&lt;i&gt;t&lt;/i&gt;</td><td>&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;</td>"));
        EXPECT_THAT(html, HasSubstr("&quot;note/s&quot;:&quot;a&amp;b &#39;q&#39;&quot;"));
        EXPECT_THAT(html, HasSubstr("<tr><td>&lt;b&gt;u&lt;/b&gt;</td><td>1</td><td>4</td>"));  // its sessions
        // The page has no script element of its own either and refreshes through its meta tag, so
        // any "<script" found here would have come from an event.
        EXPECT_THAT(html, Not(HasSubstr("<script")));
        EXPECT_THAT(html, Not(HasSubstr("<b>u")));
        EXPECT_THAT(html, Not(HasSubstr("<i>t")));

        // One point per rate in the order received; a higher rate is drawn higher (a smaller y).
        std::smatch line;
        // The match refers into the page's text instead of copying it, so the response must stay
        // alive while the match is used.
        ASSERT_TRUE(std::regex_search(html, line, std::regex("<polyline[^>]* points=\"([^\"]*)\"")));
        std::vector<std::pair<double, double>> points;
        // A named copy is needed because the regex iterator below keeps referring to the string it
        // walks through; a temporary would be gone after the loop header.
        const std::string list = line[1];
        const std::regex point("([0-9.]+),([0-9.]+)");
        for (auto it = std::sregex_iterator(list.begin(), list.end(), point); it != std::sregex_iterator(); ++it) {
            points.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
        }
        ASSERT_EQ(points.size(), 3u);
        // Equal x values are allowed, since the three rates arrived in one body and may carry the
        // same time.
        EXPECT_LE(points[0].first, points[1].first);
        EXPECT_LE(points[1].first, points[2].first);
        // In SVG the y axis points down, so the higher rate must have the smaller y.
        EXPECT_LT(points[1].second, points[2].second);  // 90 above 60
        EXPECT_LT(points[2].second, points[0].second);  // 60 above 30
        EXPECT_THAT(html, HasSubstr("<title>90 fps at "));
    }
}

TEST(StatsModeNames, RoundTripAndRejectOthers) {
    // A mode added to the enum has to be added to this list too, or its name goes unchecked.
    for (StatsMode mode :
         {StatsMode::Normal, StatsMode::Error500, StatsMode::Slow, StatsMode::Drop, StatsMode::Status}) {
        EXPECT_EQ(ParseStatsMode(StatsModeName(mode)), mode);
    }
    // Matching is exact: a capital letter is refused, and so is a bare status number. A refused
    // name gives a result that tests false.
    for (const char* name : {"", "Drop", "500", "malformed"}) EXPECT_FALSE(ParseStatsMode(name)) << name;
}

TEST(StatsServiceSettings, RejectsBadValuesAndAFolderThatCannotBeMade) {
    testsupport::TempFolder folder{"ovandrel-stats-settings"};
    // Starts from default settings with a usable folder and lets the caller change one thing, so
    // an exception can be traced to that change.
    const auto with = [&](auto change) {
        StatsSettings settings;
        settings.dataDir = folder.Path();
        change(settings);
        return settings;
    };
    EXPECT_THROW(StatsService(with([](StatsSettings& s) { s.maxBodyBytes = 0; })), UsageError);
    // One byte over what the host can take, so a limit that could never be reached is refused when
    // the service is built.
    EXPECT_THROW(StatsService(with([](StatsSettings& s) { s.maxBodyBytes = ServiceHost::MaxRequestBodyBytes + 1; })),
                 UsageError);
    EXPECT_THROW(StatsService(with([](StatsSettings& s) { s.failureStatus = 204; })), UsageError);
    EXPECT_THROW(StatsService(with([](StatsSettings& s) { s.delay = -1ms; })), UsageError);
    // No folder can be created beneath a regular file. This is a fault met at run time rather than
    // a bad value, which is why ServiceError is expected here and UsageError above.
    const auto file = folder.Write("occupied", "a file, not a folder");
    EXPECT_THROW(StatsService(with([&](StatsSettings& s) { s.dataDir = file / "data"; })), ServiceError);
}

}  // namespace
}  // namespace services
