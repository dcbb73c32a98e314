/*
 * Checks what HTTP traffic leaves in the log: a message for a request when it is registered, and
 * one for its response when the task resolves. The first tests call the logger directly or put the
 * logging decorator round a scripted connection; the last one runs the decorator on the real
 * connection against a local server. Messages go through the log manager to a memory handler, from
 * which they are read back in order.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/net/WebRequestPump.h"
#include "http/HttpContent.h"
#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "logging/HttpLogger.h"
#include "logging/LoggingTestSupport.h"
#include "logging/MemoryLogHandler.h"
#include "logging/WebRequestConnectionWithLogging.h"
#include "support/ClosedPort.h"
#include "support/ConsoleCapture.h"
#include "support/LoopbackServer.h"
#include "tasks/Tasks.h"
#include "util/Errors.h"

namespace logging {
namespace {

using http::HttpContent;
using http::HttpMethod;
using http::HttpRequest;
using http::HttpResponse;
using http::HttpResponsePtr;
using testing::LogManagerTest;

class HttpLoggingTest : public LogManagerTest {
protected:
    void SetUp() override {
        LogManagerTest::SetUp();
        Manager().RegisterLogHandler(memory);
    }

    // The messages logged, each checked to be an Info record of the HTTP tag.
    std::vector<std::string> Messages() const {
        // Checks with EXPECT because ASSERT needs a function that returns void. A wrong tag or
        // level is reported and the remaining messages are still collected.
        std::vector<std::string> messages;
        for (const auto& record : memory->LogRecords()) {
            EXPECT_EQ(record.Tag, "www►");
            EXPECT_EQ(record.Level, LogLevel::Info);
            messages.push_back(record.Message);
        }
        return messages;
    }

    // A null uri leaves the response without its request, and the logged line then starts with an
    // empty address. A nullopt content stands for a response without a body.
    static HttpResponsePtr Response(int status, std::optional<HttpContent> content, const char* uri = "http://h/x") {
        auto response = std::make_shared<HttpResponse>();
        response->StatusCode = status;
        response->Content = std::move(content);
        if (uri) response->RequestMessage = std::make_shared<HttpRequest>(HttpMethod::Get(), uri);
        return response;
    }

    static HttpContent Text(const std::string& text, const char* mediaType = "text/plain") {
        return HttpContent::FromText(text, mediaType);
    }

    std::shared_ptr<MemoryLogHandler> memory = std::make_shared<MemoryLogHandler>(1'000'000);
};

// Line breaks, tab pairs and double spaces are cut out of a logged body, while single spaces stay:
// a break and one space before "four" leave the space, a break and two spaces before "two" leave
// nothing.
TEST_F(HttpLoggingTest, ResponsesAreLoggedByTheirUriAndBody) {
    struct Case {
        HttpResponsePtr response;
        bool suppress;
        std::int32_t maxLength;
        std::optional<std::string> overrideUri;
        std::string logged;
    };
    auto notFound = Response(404, Text("missing"));
    notFound->ReasonPhrase = "gone away";
    const std::vector<std::uint8_t> bytes{0, 1, 2};
    // The statuses 404 and 500 give the ERROR form, even with suppression asked for, and the
    // reason phrase follows if it is set. A missing or empty body gives Empty. A text body is left
    // out when suppressed or longer than the limit; 10 characters at a limit of 10 still pass.
    // Length counts characters, not bytes: ►►► is 9 bytes in UTF-8 but passes a limit of 3.
    const Case cases[] = {
        {Response(200, Text("{\"a\": 1}", "application/json")), false, 100, {}, "http://h/x DATA : {\"a\": 1}"},
        {Response(200, Text("one\n  two\t\tthree\n four five")),
         false,
         100,
         {},
         "http://h/x DATA : onetwothree four five"},
        {Response(200, Text("0123456789", "application/json")),
         false,
         5,
         {},
         "http://h/x DATA(Log suppressed. Length=10)"},
        {Response(200, Text("0123456789")), false, 10, {}, "http://h/x DATA : 0123456789"},
        {Response(200, Text("short")), true, 100, {}, "http://h/x DATA(Log suppressed. Length=5)"},
        {Response(200, Text("►►►")), false, 3, {}, "http://h/x DATA : ►►►"},
        {Response(200, Text("►►►")), false, 2, {}, "http://h/x DATA(Log suppressed. Length=3)"},
        {Response(204, std::nullopt), false, 100, {}, "http://h/x DATA(Empty. Length=0)"},
        {Response(200, Text("")), false, 100, {}, "http://h/x DATA(Empty. Length=0)"},
        {Response(200, HttpContent(bytes, "application/octet-stream")), false, 100, {}, "http://h/x DATA(binary)"},
        {notFound, false, 100, {}, "http://h/x ERROR: NotFound: gone away"},
        {Response(500, Text("boom")), true, 100, {}, "http://h/x ERROR: InternalServerError"},
        {Response(200, Text("ok")), false, 100, "http://other/y", "http://other/y DATA : ok"},
        {Response(200, Text("ok"), nullptr), false, 100, {}, " DATA : ok"},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        HttpLogger::LogResponse(*c.response, c.suppress, c.maxLength, c.overrideUri);
        expected.push_back(c.logged);
    }
    EXPECT_EQ(Messages(), expected);
}

// Unlike a response body, request content is logged as it is, line break included. Without content
// the message ends after the colon and space.
TEST_F(HttpLoggingTest, RequestsAreLoggedByUriMethodAndContent) {
    HttpRequest post(HttpMethod::Post(), "http://h/add?v=2");
    post.Content = Text("line one\nline two");
    HttpLogger::LogRequest(post);
    HttpLogger::LogRequest(HttpRequest(HttpMethod::Get(), "http://h/list"));
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"http://h/add?v=2 POST: line one\nline two", "http://h/list GET: "}));
}

TEST_F(HttpLoggingTest, ATaskIsLoggedWhenItResolvesAndNotWhenItIsRejected) {
    tasks::KiwoTaskCompletionSource<HttpResponsePtr> resolved, rejected, asked;
    HttpLogger::LogResponse(resolved.ResultTask(), false, 100, std::nullopt);
    HttpLogger::LogResponse(rejected.ResultTask(), false);
    std::vector<int> askedWith;
    HttpLogger::LogResponse(asked.ResultTask(), std::function<bool(const HttpResponse&)>([&](const HttpResponse& r) {
                                askedWith.push_back(r.StatusCode);
                                return true;
                            }));
    EXPECT_TRUE(Messages().empty());  // nothing before the tasks end

    // The messages are read straight after these calls without running a frame, so the logging has
    // to happen inside SetValue. The rejected task adds no message.
    resolved.SetValue(Response(200, Text("done")));
    rejected.SetError(std::runtime_error("cut off"));
    asked.SetValue(Response(201, Text("secret")));

    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"http://h/x DATA : done", "http://h/x DATA(Log suppressed. Length=6)"}));
    // The predicate is asked once, with the finished response, so it can decide by status. It
    // answered true, so the body became just its length, 6.
    EXPECT_EQ(askedWith, std::vector<int>{201});
}

// A decorated connection of the test's own: answers from a completion source, counts cancels.
class FakeConnection : public WebRequestConnectionWithLogging::Connection {
public:
    // Requests share the task of one source, so a test can settle it after registering. The null
    // check stands in for that of a real connection, on which the decorator relies.
    tasks::IKiwoTask<HttpResponsePtr> RegisterRequest(http::HttpRequestPtr request, tasks::CancellationToken) override {
        if (!request) throw util::ArgumentNullException("request");
        sent.push_back(request);
        return source.ResultTask();
    }
    void CancelAllRequests() override { ++cancels; }

    tasks::KiwoTaskCompletionSource<HttpResponsePtr> source;
    std::vector<http::HttpRequestPtr> sent;
    int cancels = 0;
};

TEST_F(HttpLoggingTest, TheDecoratorForwardsAndReturnsTheDecoratedTask) {
    auto fake = std::make_shared<FakeConnection>();
    auto settings = std::make_shared<HttpLoggerSettings>();
    settings->ShouldSuppressBodyPredicate = [](const HttpResponse& response) { return response.StatusCode == 202; };
    WebRequestConnectionWithLogging connection(settings, fake);

    auto request = std::make_shared<HttpRequest>(HttpMethod::Get(), "http://h/x");
    const auto task = connection.RegisterRequest(request, tasks::CancellationToken());
    // Compares the underlying tasks: the caller gets the very task of the wrapped connection, not
    // a new one chained to it.
    EXPECT_EQ(task.Get(), fake->source.ResultTask().Get());
    ASSERT_EQ(fake->sent.size(), 1u);
    EXPECT_EQ(fake->sent[0], request);
    fake->source.SetValue(Response(202, Text("kept quiet")));
    connection.CancelAllRequests();

    EXPECT_EQ(fake->cancels, 1);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"http://h/x GET: ", "http://h/x DATA(Log suppressed. Length=10)"}));
    // The decorated connection checks the request before anything is logged.
    EXPECT_THROW(connection.RegisterRequest(nullptr, tasks::CancellationToken()), util::ArgumentNullException);
    // Still two, so the refused call left no request line. Logging before forwarding would break
    // this.
    EXPECT_EQ(Messages().size(), 2u);
}

// The decorator on the real connection, in the engine loop against a loopback server.
class HttpLoggingLoopbackTest : public HttpLoggingTest {
protected:
    // The routes are set before the server starts. A failed ASSERT here keeps the test body from
    // running, while TearDown still runs.
    void SetUp() override {
        HttpLoggingTest::SetUp();
        server.Server().Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("{\n  \"got\": \"" + request.body + "\"\n}", "application/json");
        });
        server.Server().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no", "text/plain");
        });
        ASSERT_TRUE(server.Start());
    }
    // Goes in reverse order of construction: the connection, the pump, then the server, so that no
    // client is left when the server stops.
    void TearDown() override {
        connection.reset();
        pump.reset();
        server.Stop();
        HttpLoggingTest::TearDown();
    }

    // Frames on the simulated clock until the task ends (the network works a little in each).
    bool Ends(const tasks::IKiwoTask<HttpResponsePtr>& task) {
        return engine.RunUntil([&] { return task.Status() != tasks::KiwoTaskStatus::Pending; }, 200'000);
    }

    testsupport::ConsoleCapture console;
    testsupport::LoopbackServer server;
    engine::Engine engine;
    std::optional<engine::WebRequestPump> pump{std::in_place, engine};
    std::optional<WebRequestConnectionWithLogging> connection{std::in_place};
};

// Each request is awaited before the next is sent, which fixes the messages as three pairs,
// request then response.
TEST_F(HttpLoggingLoopbackTest, RequestsAndResponsesOfTheRealConnectionAreLogged) {
    auto post = std::make_shared<HttpRequest>(HttpMethod::Post(), server.Url("/echo"));
    post->Content = HttpContent::FromText("hi");
    const auto echoed = connection->RegisterRequest(post, tasks::CancellationToken());
    ASSERT_TRUE(Ends(echoed));
    const auto missing =
        connection->RegisterRequest(std::make_shared<HttpRequest>(HttpMethod::Get(), server.Url("/missing")), {});
    ASSERT_TRUE(Ends(missing));
    const int closedPort = testsupport::ClosedPort();
    ASSERT_GT(closedPort, 0);
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closedPort) + "/x";
    // Nothing listens on this port, yet a sixth message is expected. As a rejected task logs
    // nothing, the refused connection has to resolve to a response that is logged as an error.
    const auto refused = connection->RegisterRequest(std::make_shared<HttpRequest>(HttpMethod::Get(), unreachable), {});
    ASSERT_TRUE(Ends(refused));

    ASSERT_EQ(echoed.Status(), tasks::KiwoTaskStatus::Resolved);
    const auto messages = Messages();
    ASSERT_EQ(messages.size(), 6u);
    EXPECT_EQ(messages[0], server.Url("/echo") + " POST: hi");
    EXPECT_EQ(messages[1], server.Url("/echo") + " DATA : {\"got\": \"hi\"}");
    EXPECT_EQ(messages[2], server.Url("/missing") + " GET: ");
    EXPECT_TRUE(messages[3].starts_with(server.Url("/missing") + " ERROR: NotFound")) << messages[3];
    EXPECT_EQ(messages[4], unreachable + " GET: ");
    EXPECT_TRUE(messages[5].starts_with(unreachable + " ERROR: ")) << messages[5];
}

}  // namespace
}  // namespace logging
