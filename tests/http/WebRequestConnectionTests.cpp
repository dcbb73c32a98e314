/*
 * Checks the connection that turns HTTP request objects into tasks, covering answers, failures,
 * cancellation, disposal and timeouts. Registering a request starts it and returns a task; the
 * request moves on only while a test polls the web request system, and the task settles inside
 * such a poll or inside a cancelling call. The connection's executing count and the system's
 * active count show whether anything was left behind. A received status or an engine error
 * resolves the task, while cancellation rejects it.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/WebRequestSystem.h"
#include "http/HttpUtils.h"
#include "http/WebRequestConnection.h"
#include "support/ClosedPort.h"
#include "support/ConsoleCapture.h"
#include "support/LoopbackServer.h"
#include "support/ReleaseGate.h"
#include "tasks/Tasks.h"
#include "util/Errors.h"

// The connection against a loopback server, its web requests run by a system of the test's own
// that the test polls.

namespace http {
namespace {

using namespace std::chrono_literals;
using namespace tasks;
using Task = IKiwoTask<HttpResponsePtr>;

// The marker keeps a response without content apart from one whose body is empty.
std::string Text(const HttpResponse& response) {
    if (!response.Content) return "<none>";
    const auto& bytes = response.Content->Bytes();
    return std::string(bytes.begin(), bytes.end());
}

class WebRequestConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& server = _http.Server();
        server.set_keep_alive_timeout(1);
        // The number in the path becomes both the status and the body: /status/404 answers 404
        // with "status 404".
        server.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.status = std::stoi(request.matches[1]);
            response.set_header("X-Server", "loopback");
            response.set_content("status " + std::string(request.matches[1]), "text/plain");
        });
        // What arrived: method, content type, the X-A header and the body.
        const auto echo = [this](const httplib::Request& request, httplib::Response& response) {
            ++_hits;
            response.set_content(request.method + "|" + request.get_header_value("Content-Type") + "|" +
                                     request.get_header_value("X-A") + "|" + request.body,
                                 "application/json");
        };
        server.Get("/echo", echo);
        server.Post("/echo", echo);
        // Answers only once released (or when the test ends).
        server.Get("/held", [this](const httplib::Request&, httplib::Response& response) {
            // Counted before blocking, so ServerSaw can return while the answer is still held
            // back.
            ++_hits;
            WaitForRelease();
            response.set_content("late", "text/plain");
        });
        // Promises ten bytes, sends five and hangs up.
        server.Get("/drop", [](const httplib::Request&, httplib::Response& response) {
            // At offset 5 the provider returns false, which ends the transfer short of the
            // declared ten bytes although a 200 status line has already gone out.
            response.set_content_provider(10, "text/plain",
                                          [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              if (offset == 0) return sink.write("01234", 5);
                                              return false;
                                          });
        });
        ASSERT_TRUE(_http.Start());
    }

    void TearDown() override {
        // The client goes first, so its kept-alive connections close and the server's workers end.
        _connection.reset();
        _scope.reset();
        _system.reset();
        // Opens the gate before stopping the server, because a handler waiting on it would keep
        // its worker from ending.
        Release();
        _http.Stop();
    }

    std::string Url(const std::string& path) const { return _http.Url(path); }

    static HttpRequestPtr Get(const std::string& url) { return std::make_shared<HttpRequest>(HttpMethod::Get(), url); }

    /// Polls the web requests until `condition` holds; false when it does not in time.
    bool PollUntil(const std::function<bool()>& condition) {
        // The condition is tested before each round, so one that already holds costs no poll. The
        // test after the loop catches a condition that the final poll made true.
        for (int i = 0; i < 5'000 && !condition(); ++i) {
            _system->Wait(2);
            _system->Poll();
        }
        return condition();
    }

    bool Ends(const Task& task) {
        return PollUntil([&] { return task.Status() != KiwoTaskStatus::Pending; });
    }

    /// Polls until the server has seen `count` requests.
    bool ServerSaw(int count) {
        return PollUntil([&] { return _hits.load() >= count; });
    }

    void Release() { _gate.Open(); }

    void WaitForRelease() { _gate.Wait(); }

    // Cancellation is recognised by status and error together, since a rejection alone could have
    // another cause.
    static bool IsCancelled(const Task& task) {
        return task.Status() == KiwoTaskStatus::Rejected && util::ErrorIs<TaskCanceledException>(task.Error());
    }

    testsupport::LoopbackServer _http;
    // Counts arrivals at /echo and /held; the /status and /drop routes leave it alone, so
    // ServerSaw is of no use for those. Atomic because server threads write it while the test
    // reads it.
    std::atomic<int> _hits{0};
    testsupport::ReleaseGate _gate;
    testsupport::ConsoleCapture _log;
    // Optionals let TearDown destroy these three in a chosen order, and let a test replace the
    // connection. The system must be declared before the scope, which is constructed from it.
    std::optional<engine::WebRequestSystem> _system{std::in_place};
    std::optional<engine::WebRequestSystem::Scope> _scope{std::in_place, *_system};
    std::optional<WebRequestConnection> _connection{std::in_place};
};

TEST_F(WebRequestConnectionTest, EveryAnsweredStatusResolvesWithTheResponse) {
    struct Case {
        int status;
        std::optional<std::string> reason;
        std::optional<std::string> errorMessage;
    };
    // A success has neither a reason nor an error message. For an error the reason is the whole
    // status line, and the message puts the status name in front: "NotFound: " plus "HTTP/1.1 404
    // Not Found".
    const std::vector<Case> cases = {
        {200, std::nullopt, std::nullopt},
        {201, std::nullopt, std::nullopt},
        {404, "HTTP/1.1 404 Not Found", "NotFound: HTTP/1.1 404 Not Found"},
        {500, "HTTP/1.1 500 Internal Server Error", "InternalServerError: HTTP/1.1 500 Internal Server Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const auto request = Get(Url("/status/" + std::to_string(c.status)));
        const Task task = _connection->RegisterRequest(request, CancellationToken::None());
        // A request counts as executing from the moment it is registered, before any poll.
        EXPECT_EQ(_connection->ExecutingCount(), 1u);
        ASSERT_TRUE(Ends(task));
        ASSERT_EQ(task.Status(), KiwoTaskStatus::Resolved);
        const HttpResponse& response = *task.Result();
        EXPECT_EQ(response.StatusCode, c.status);
        EXPECT_EQ(response.ReasonPhrase, c.reason);
        // The response points back to the very request object that was registered.
        EXPECT_EQ(response.RequestMessage, request);
        EXPECT_EQ(Text(response), "status " + std::to_string(c.status));
        EXPECT_EQ(response.Headers.FirstValue("X-Server"), "loopback");
        // The content type lands with the body, not among the message headers.
        EXPECT_FALSE(response.Headers.Contains("Content-Type"));
        ASSERT_TRUE(response.Content && response.Content->ContentType());
        EXPECT_EQ(response.Content->ContentType()->MediaType, "text/plain");
        EXPECT_EQ(HttpUtils::HttpErrorMessage(response), c.errorMessage);
        EXPECT_EQ(_connection->ExecutingCount(), 0u);
    }
    EXPECT_EQ(_system->ActiveCount(), 0u);
}

TEST_F(WebRequestConnectionTest, NoCompleteResponseResolvesWithStatusZeroAndTheEngineError) {
    const int closedPort = testsupport::ClosedPort();
    ASSERT_GT(closedPort, 0);
    // A body cut short must not pass for a success, even though its status line said 200.
    for (const std::string& url : {"http://127.0.0.1:" + std::to_string(closedPort) + "/echo", Url("/drop")}) {
        SCOPED_TRACE(url);
        const Task task = _connection->RegisterRequest(Get(url), CancellationToken::None());
        ASSERT_TRUE(Ends(task));
        ASSERT_EQ(task.Status(), KiwoTaskStatus::Resolved);
        const HttpResponse& response = *task.Result();
        EXPECT_EQ(response.StatusCode, 0);
        EXPECT_FALSE(response.IsSuccessStatusCode());
        // With status 0 telling nothing about the cause, the reason phrase has to carry it. The
        // content stays absent, so the five bytes that did arrive cannot be taken for a body.
        ASSERT_TRUE(response.ReasonPhrase.has_value());
        EXPECT_FALSE(response.ReasonPhrase->empty());
        EXPECT_FALSE(response.Content.has_value());
        EXPECT_EQ(_connection->ExecutingCount(), 0u);
    }
}

TEST_F(WebRequestConnectionTest, SendsTheMethodTheFirstHeaderValueAndTheBody) {
    struct Case {
        std::string method;
        std::optional<HttpContent> content;
        std::string arrived;
    };
    std::vector<Case> cases;
    cases.push_back({"GET", std::nullopt, "GET||first|"});
    // Text content gains a utf-8 charset on its media type, raw bytes default to
    // application/octet-stream, and an empty text sends no content type either, which leaves that
    // field blank in "POST||first|".
    cases.push_back({"POST", HttpContent::FromText("{\"a\":1}", "application/json"),
                     "POST|application/json; charset=utf-8|first|{\"a\":1}"});
    cases.push_back({"POST", HttpContent({'x', 'y'}), "POST|application/octet-stream|first|xy"});
    cases.push_back({"POST", HttpContent::FromText(""), "POST||first|"});  // an empty body sends none
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arrived);
        auto request = std::make_shared<HttpRequest>(HttpMethod(c.method), Url("/echo"));
        request->Headers.TryAddWithoutValidation("X-A", "first");
        // The header now has two values, and the server must see just "first".
        request->Headers.TryAddWithoutValidation("X-A", "second");
        request->Content = c.content;
        const Task task = _connection->RegisterRequest(request, CancellationToken::None());
        ASSERT_TRUE(Ends(task));
        ASSERT_EQ(task.Status(), KiwoTaskStatus::Resolved);
        EXPECT_EQ(task.Result()->StatusCode, 200);
        EXPECT_EQ(Text(*task.Result()), c.arrived);
    }
}

TEST_F(WebRequestConnectionTest, HeadGetsNoContent) {
    // The server library answers HEAD through the matching GET route, so the handler runs and its
    // headers arrive while the body does not.
    const Task task =
        _connection->RegisterRequest(std::make_shared<HttpRequest>(HttpMethod::Head(), Url("/status/200")), {});
    ASSERT_TRUE(Ends(task));
    ASSERT_EQ(task.Status(), KiwoTaskStatus::Resolved);
    EXPECT_EQ(task.Result()->StatusCode, 200);
    EXPECT_FALSE(task.Result()->Content.has_value());
    EXPECT_EQ(task.Result()->Headers.FirstValue("X-Server"), "loopback");
}

TEST_F(WebRequestConnectionTest, RequestsTheEngineCannotTakeRaiseAndLeaveNothingBehind) {
    const auto badHeader = Get(Url("/echo"));
    // A line break inside a value would split the header. Adding without validation lets it into
    // the request object, so the refusal has to come from registering.
    badHeader->Headers.TryAddWithoutValidation("X-A", "line\r\nbreak");
    auto bodyOnGet = Get(Url("/echo"));
    bodyOnGet->Content = HttpContent::FromText("body");
    // One source serves both failing calls, so the Cancel at the end would run any callback that
    // either of them had left on the token.
    CancellationTokenSource source;
    EXPECT_THROW(_connection->RegisterRequest(badHeader, source.Token()), util::ArgumentException);
    EXPECT_THROW(_connection->RegisterRequest(bodyOnGet, source.Token()), util::InvalidOperationException);
    try {
        _connection->RegisterRequest(nullptr, CancellationToken::None());
        ADD_FAILURE() << "an absent request was taken";
    } catch (const util::ArgumentNullException& error) {
        EXPECT_EQ(error.ParamName(), "request");
    }
    EXPECT_EQ(_connection->ExecutingCount(), 0u);
    EXPECT_EQ(_system->ActiveCount(), 0u);
    source.Cancel();  // nothing registered is left on the token
    // Confirms from the server's side that none of the refused requests was sent.
    EXPECT_EQ(_hits.load(), 0);
}

TEST_F(WebRequestConnectionTest, AnAlreadyCancelledTokenGivesTheSharedCancelledTaskAndSendsNothing) {
    CancellationTokenSource source;
    source.Cancel();
    const Task task = _connection->RegisterRequest(Get(Url("/echo")), source.Token());
    // Compares the handles themselves: the same shared task comes back, not a fresh one that
    // merely looks cancelled.
    EXPECT_EQ(task, KiwoTasksUtilities::GetCanceledTask<HttpResponsePtr>());
    EXPECT_TRUE(IsCancelled(task));
    EXPECT_EQ(_connection->ExecutingCount(), 0u);
    EXPECT_EQ(_system->ActiveCount(), 0u);
}

TEST_F(WebRequestConnectionTest, CancellingOneRejectsItAtOnceAndTheLateAnswerIsIgnored) {
    CancellationTokenSource source;
    const Task held = _connection->RegisterRequest(Get(Url("/held")), source.Token());
    const Task other = _connection->RegisterRequest(Get(Url("/status/200")), CancellationToken::None());
    // The /status route does not count hits, so a count of 1 means that the held request is the
    // one that arrived.
    ASSERT_TRUE(ServerSaw(1));
    source.Cancel();
    EXPECT_TRUE(IsCancelled(held));
    // The polling inside ServerSaw may or may not have finished the other request by now, so the
    // expected count follows its status.
    EXPECT_EQ(_connection->ExecutingCount(), other.Status() == KiwoTaskStatus::Pending ? 1u : 0u);
    Release();
    ASSERT_TRUE(Ends(other));
    EXPECT_EQ(other.Result()->StatusCode, 200);
    // Polling on after the gate opens gives a late answer the chance to arrive, and the checks
    // below show that the task keeps its cancelled state.
    ASSERT_TRUE(PollUntil([&] { return _system->ActiveCount() == 0; }));
    EXPECT_TRUE(IsCancelled(held));
    EXPECT_EQ(_connection->ExecutingCount(), 0u);
}

TEST_F(WebRequestConnectionTest, CancelAllAndDisposeRejectEveryRequestInFlightInOrder) {
    // Both rounds use the same connection, so the first also shows that CancelAllRequests leaves
    // it usable. Dispose has to come second because it is final.
    for (const bool dispose : {false, true}) {
        SCOPED_TRACE(dispose ? "Dispose" : "CancelAllRequests");
        std::vector<int> order;
        std::vector<Task> tasks;
        CancellationTokenSource source;
        for (int i = 0; i < 3; ++i) {
            tasks.push_back(_connection->RegisterRequest(Get(Url("/held")), source.Token()));
            // The callbacks run inside the cancelling call, so the order is complete as soon as
            // that call returns. The index is copied because the loop variable changes.
            tasks.back().Fail([&order, i](const std::exception_ptr&) { order.push_back(i); });
        }
        ASSERT_EQ(_connection->ExecutingCount(), 3u);
        if (dispose) {
            _connection->Dispose();
        } else {
            _connection->CancelAllRequests();
        }
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
        for (const Task& task : tasks) EXPECT_TRUE(IsCancelled(task));
        EXPECT_EQ(_connection->ExecutingCount(), 0u);
        // There is no poll after the cancelling call, so the requests must have left the system
        // within it.
        EXPECT_EQ(_system->ActiveCount(), 0u);
        source.Cancel();  // the registrations went with the requests
    }
    _connection->Dispose();  // a second time does nothing
    try {
        _connection->RegisterRequest(Get(Url("/echo")), CancellationToken::None());
        ADD_FAILURE() << "a disposed connection took a request";
    } catch (const util::ObjectDisposedException& error) {
        EXPECT_EQ(error.ObjectName(), "http::WebRequestConnection");
    }
    EXPECT_THROW(_connection->CancelAllRequests(), util::ObjectDisposedException);
}

TEST_F(WebRequestConnectionTest, AContinuationMayDisposeTheConnectionWhileItCancelsAll) {
    std::vector<Task> tasks;
    for (int i = 0; i < 3; ++i) tasks.push_back(_connection->RegisterRequest(Get(Url("/held")), {}));
    // Runs in the middle of CancelAllRequests, when the first task is rejected, and disposes the
    // connection from inside its own call. The remaining two tasks must still be cancelled, and
    // the outer call must cope with the state changing under it.
    tasks.front().Fail([this](const std::exception_ptr&) { _connection->Dispose(); });
    _connection->CancelAllRequests();
    for (const Task& task : tasks) EXPECT_TRUE(IsCancelled(task));
    EXPECT_EQ(_system->ActiveCount(), 0u);
}

TEST_F(WebRequestConnectionTest, AContinuationMaySendTheNextRequestFromTheCompletion) {
    // Starts empty and is filled by the continuation, so testing it later shows that the
    // continuation ran.
    Task second;
    const Task first = _connection->RegisterRequest(Get(Url("/status/201")), {});
    // Registers from inside the first request's completion, so the connection must accept a new
    // entry while it is still finishing an old one.
    first.Done([&] { second = _connection->RegisterRequest(Get(Url("/status/202")), {}); });
    ASSERT_TRUE(Ends(first));
    ASSERT_TRUE(second);
    ASSERT_TRUE(Ends(second));
    ASSERT_EQ(second.Status(), KiwoTaskStatus::Resolved);
    EXPECT_EQ(second.Result()->StatusCode, 202);
    EXPECT_EQ(_connection->ExecutingCount(), 0u);
}

TEST_F(WebRequestConnectionTest, ATokenOutlivingTheConnectionIsHarmless) {
    // On the heap, so that a callable left on the token would touch freed memory.
    auto connection = std::make_unique<WebRequestConnection>();
    CancellationTokenSource source;
    // The token is used twice to cover both ways a registration must go: this one when its request
    // completes, the next when the connection is destroyed with its request in flight.
    const Task finished = connection->RegisterRequest(Get(Url("/status/200")), source.Token());
    ASSERT_TRUE(Ends(finished));
    const Task inFlight = connection->RegisterRequest(Get(Url("/held")), source.Token());
    connection.reset();  // cancels what is in flight
    EXPECT_TRUE(IsCancelled(inFlight));
    // Runs whatever is still registered on the token, now that the connection's memory has been
    // freed.
    source.Cancel();
    EXPECT_EQ(finished.Status(), KiwoTaskStatus::Resolved);
    EXPECT_EQ(_system->ActiveCount(), 0u);
}

TEST_F(WebRequestConnectionTest, TheRequestTimeoutEndsAStalledRequestWithStatusZero) {
    // Replaces the fixture's connection. The timeout is cut to whole seconds, so 1500 ms becomes 1
    // s.
    _connection.emplace(HttpSettings(1500ms));  // whole seconds: one
    const Task task = _connection->RegisterRequest(Get(Url("/held")), CancellationToken::None());
    ASSERT_TRUE(Ends(task));
    // A timeout resolves with status 0 like other failures to get a response; it is not reported
    // as a cancellation.
    ASSERT_EQ(task.Status(), KiwoTaskStatus::Resolved);
    EXPECT_EQ(task.Result()->StatusCode, 0);
    ASSERT_TRUE(task.Result()->ReasonPhrase.has_value());
    EXPECT_NE(task.Result()->ReasonPhrase->find("timed out"), std::string::npos) << *task.Result()->ReasonPhrase;
}

}  // namespace
}  // namespace http
