/*
 * Drives WebRequest and WebRequestSystem against a real HTTP server on the loopback interface. A
 * request is created, set up, sent, and then moves on only as its system is polled; handlers run
 * on the thread that polls. The fixture installs a system as the current one, so requests created
 * without naming a system use it. The server's handlers run on other threads and share a few
 * fields with the tests, under a mutex or as an atomic. The tests cover argument checks, results,
 * aborting, disposing and the lifetime of the system.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestSystem.h"
#include "support/ClosedPort.h"
#include "support/ConsoleCapture.h"
#include "support/LoopbackServer.h"
#include "support/DescribedProduct.h"
#include "util/Errors.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

/// Polls like the frame loop does, with a short sleep, until `condition` holds; false when it
/// still does not after `limit`.
bool PollUntil(WebRequestSystem& system, const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition comes before the deadline and the poll, so one that already holds returns true
    // without polling at all.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        system.Poll();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

using testsupport::ClosedPort;

TEST(WebRequestCreate, RejectsMethodsAndUrisItDoesNotSpeak) {
    WebRequestSystem system;
    struct Case {
        std::string uri;
        std::string method;
        std::string param;
    };
    // Only one argument is wrong in each row, so the parameter name in the exception shows which
    // check refused it. Methods are case-sensitive, as "get" fails where "GET" passes, and a line
    // break inside the address is refused as well.
    const std::vector<Case> cases{
        {"http://127.0.0.1/", "get", "method"},
        {"http://127.0.0.1/", "PATCH", "method"},
        {"http://127.0.0.1/", "OPTIONS", "method"},
        {"http://127.0.0.1/", "", "method"},
        {"", "GET", "uri"},
        {"ftp://127.0.0.1/file", "GET", "uri"},
        {"file:///etc/passwd", "GET", "uri"},
        {"127.0.0.1/no-scheme", "GET", "uri"},
        {"http://", "GET", "uri"},
        {"not a uri", "GET", "uri"},
        {"http://127.0.0.1/a\r\nX-Injected: 1", "GET", "uri"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method + " " + c.uri);
        try {
            WebRequest::Create(c.uri, c.method, system);
            // Reached only when Create did not throw; without it an accepted bad argument would
            // pass unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const util::ArgumentException& error) {
            EXPECT_EQ(error.ParamName(), c.param);
        }
    }
    // The scheme may be in upper case, and a port, a query and a bracketed IPv6 host are accepted.
    // Nothing is sent, so these addresses are never contacted.
    for (const char* uri : {"http://127.0.0.1:8080/config?v=1", "HTTPS://example.com/", "https://[::1]/x"}) {
        SCOPED_TRACE(uri);
        const auto request = WebRequest::Create(uri, "GET", system);
        EXPECT_EQ(request->Uri(), uri);
        EXPECT_FALSE(request->IsSent());
        EXPECT_FALSE(request->IsDone());
        EXPECT_EQ(request->Progress(), 0.0f);
    }
}

TEST(WebRequestCreate, RejectsHeaderNamesAndValuesThatCouldInjectLines) {
    WebRequestSystem system;
    const auto request = WebRequest::Create("http://127.0.0.1/", "POST", system);
    struct Case {
        std::string name;
        std::string value;
        std::string param;
    };
    // A line break in a name or value would start a new header line in the request. The last two
    // rows are well-formed but refused by name, since those headers describe how the body is
    // framed; the lower-case row shows that the refusal does not depend on the usual spelling.
    const std::vector<Case> cases{
        {"X-Evil\r\nHost", "a", "name"},
        {"X-Evil\n", "a", "name"},
        {"X Evil", "a", "name"},
        {"X-Evil:", "a", "name"},
        {"", "a", "name"},
        {"X-Evil", "a\r\nHost: b", "value"},
        {"X-Evil", "a\nb", "value"},
        {"X-Evil", "a\rb", "value"},
        {"Content-Length", "5", "name"},
        {"transfer-encoding", "chunked", "name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + "=" + c.value);
        try {
            request->SetRequestHeader(c.name, c.value);
            ADD_FAILURE() << "accepted";
        } catch (const util::ArgumentException& error) {
            EXPECT_EQ(error.ParamName(), c.param);
        }
    }
    // The content type becomes a header value too, so it follows the same rule about line breaks.
    EXPECT_THROW(request->SetUploadData({}, "text/plain\r\nX-Evil: 1"), util::ArgumentException);
    // Spaces and tabs are fine inside a value, as are digits, hyphens and underscores in a name.
    EXPECT_NO_THROW(request->SetRequestHeader("X-Fine_1", "a value, with\ttab"));
}

/// A loopback HTTP server on an ephemeral port, and a web request system installed as the current
/// one, for each test.
class WebRequestTest : public ::testing::Test {
protected:
    // A copy of what the /record handler received, kept because the server's own request object
    // does not outlive the handler.
    struct Seen {
        std::string method;
        std::string body;
        httplib::Headers headers;
    };

    void SetUp() override {
        // An idle kept-alive connection occupies a server worker, so it is dropped after one
        // second.
        _http.Server().set_keep_alive_timeout(1);
        _http.Server().set_tcp_nodelay(true);
        _http.Server().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("X-Greeting", "hi there");
            response.set_content("hello world", "text/plain");
        });
        _http.Server().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such page", "text/plain");
        });
        _http.Server().Get("/redirect",
                    [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/hello"); });
        _http.Server().Get("/slow", [this](const httplib::Request& request, httplib::Response& response) {
            // Set before the wait, so a test can tell that its request has reached the server and
            // is still unanswered.
            _slowStarted = true;
            const auto span = std::chrono::milliseconds(std::stoi(request.get_param_value("ms")));
            std::unique_lock lock(_mutex);
            // Holds the answer back for `ms` milliseconds, or until TearDown sets _stopping. The
            // mutex is released during the wait, so other handlers and the test can take it. With
            // ms=1500, a test that ends after one second does not have to sit out the rest.
            _release.wait_for(lock, span, [this] { return _stopping; });
            response.set_content("late", "text/plain");
        });
        // Stores the request for LastSeen and also echoes its method, body and content type, so
        // one exchange checks both the upload and the download.
        const auto record = [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard lock(_mutex);
                _seen = Seen{request.method, request.body, request.headers};
            }
            response.set_header("X-Method", request.method);
            response.set_content(request.body, request.get_header_value("Content-Type").c_str());
        };
        _http.Server().Get("/record", record);
        _http.Server().Post("/record", record);
        _http.Server().Put("/record", record);
        _http.Server().Delete("/record", record);

        // If the server does not start, SetUp returns here with _system and _scope still empty;
        // TearDown runs all the same, and resetting empty optionals does nothing.
        ASSERT_TRUE(_http.Start());
        _system.emplace();
        // The scope refers to the system, so it is created after it and reset before it in
        // TearDown.
        _scope.emplace(*_system);
    }

    void TearDown() override {
        // The client goes first, so its kept-alive connections close and the server's workers end.
        _scope.reset();
        _system.reset();
        {
            // Changing the flag under the mutex closes the gap between a handler's check of
            // _stopping and its sleep, where the notification could otherwise be missed.
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _release.notify_all();
        _http.Stop();
    }

    std::string Url(const std::string& path) const { return _http.Url(path); }

    /// Sends and polls until the request's notification fired.
    void Run(const std::shared_ptr<WebRequest>& request) {
        bool completed = false;
        // Waits for the notification and not for IsDone, because Abort makes a request done before
        // its handlers have run.
        request->OnCompleted([&](WebRequest&) { completed = true; });
        request->Send();
        ASSERT_TRUE(PollUntil(*_system, [&] { return completed; }));
    }

    Seen LastSeen() {
        // Returns a copy, so the caller can read it without the lock while a server thread may
        // store the next request.
        std::lock_guard lock(_mutex);
        return _seen;
    }

    testsupport::LoopbackServer _http;
    // Guards _stopping and _seen, which the test thread shares with the server's handlers.
    std::mutex _mutex;
    std::condition_variable _release;
    bool _stopping = false;
    // Written by a server thread and read by the polling test without the mutex, hence atomic.
    std::atomic<bool> _slowStarted{false};
    Seen _seen;
    // Optional so that SetUp can build it after the server has started and TearDown can destroy it
    // before the server stops.
    std::optional<WebRequestSystem> _system;
    std::optional<WebRequestSystem::Scope> _scope;
};

TEST_F(WebRequestTest, OkResponseCarriesItsBodyAndHeaders) {
    const auto request = WebRequest::Create(Url("/hello"), "GET");
    Run(request);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Error(), "");
    EXPECT_EQ(request->Result(), WebRequestResult::Success);
    EXPECT_EQ(request->ResultError(), "");
    EXPECT_EQ(request->DownloadedText(), "hello world");
    // "hello world" is 11 bytes long, which is also the Content-Length expected below.
    EXPECT_EQ(request->DownloadedBytes().size(), 11u);
    EXPECT_TRUE(request->IsDownloadDone());
    EXPECT_EQ(request->Progress(), 1.0f);
    // Lookup ignores case: the server sent this header as X-Greeting. A header that was not sent
    // gives nullopt, not an empty string.
    EXPECT_EQ(request->GetResponseHeader("x-greeting"), "hi there");
    EXPECT_EQ(request->GetResponseHeader("CONTENT-TYPE"), "text/plain");
    EXPECT_EQ(request->GetResponseHeader("X-Absent"), std::nullopt);
    EXPECT_THAT(request->ResponseHeaders(),
                ::testing::Contains(std::pair<std::string, std::string>("Content-Length", "11")));
    // A request leaves the active count once its notification has been delivered.
    EXPECT_EQ(_system->ActiveCount(), 0u);
}

TEST_F(WebRequestTest, AnErrorStatusIsAResponseNotAFailure) {
    const auto missing = WebRequest::Create(Url("/missing"), "GET");
    const auto redirect = WebRequest::Create(Url("/redirect"), "GET");
    Run(missing);
    Run(redirect);
    EXPECT_EQ(missing->ResponseCode(), 404);
    EXPECT_EQ(missing->Error(), "");
    EXPECT_EQ(missing->DownloadedText(), "no such page");
    // Error() stays empty because an answer did arrive; it is Result() that sorts by status, with
    // 404 as a ProtocolError and the 302 below as a Success. ResultError() then gives the status
    // line as its text.
    EXPECT_EQ(missing->Result(), WebRequestResult::ProtocolError);
    EXPECT_EQ(missing->ResultError(), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(WebRequestResultName(missing->Result()), "ProtocolError");
    // Redirects are not followed: the 302 itself is the result.
    EXPECT_EQ(redirect->ResponseCode(), 302);
    EXPECT_EQ(redirect->Error(), "");
    EXPECT_EQ(redirect->Result(), WebRequestResult::Success);
    EXPECT_EQ(redirect->GetResponseHeader("Location"), "/hello");
}

TEST_F(WebRequestTest, AClosedPortFailsWithCurlsErrorAndNoStatus) {
    const int port = ClosedPort();
    ASSERT_GT(port, 0);
    const auto request = WebRequest::Create("http://127.0.0.1:" + std::to_string(port) + "/hello", "GET");
    // InProgress is also the result of a request that has not been sent yet.
    EXPECT_EQ(request->Result(), WebRequestResult::InProgress);
    Run(request);
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(request->ResultError(), request->Error());
    // No response arrived, so the code stays 0, and the error text comes from the transport and
    // names the port that was tried.
    EXPECT_EQ(request->ResponseCode(), 0);
    EXPECT_THAT(request->Error(), HasSubstr(std::to_string(port)));
    EXPECT_FALSE(request->IsDownloadDone());
    EXPECT_TRUE(request->DownloadedBytes().empty());
}

TEST_F(WebRequestTest, AbortInFlightIsDoneAtOnceAndNotifiesOnceFromTheNextPoll) {
    const auto request = WebRequest::Create(Url("/slow?ms=300"), "GET");
    int notified = 0;
    request->OnCompleted([&](WebRequest& completed) {
        ++notified;
        EXPECT_EQ(completed.Error(), "Request aborted");
    });
    request->Send();
    // Aborting any earlier could hit a request that had not reached the server, which would not
    // test an exchange in flight.
    ASSERT_TRUE(PollUntil(*_system, [&] { return _slowStarted.load(); }));
    request->Abort();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "Request aborted");
    EXPECT_EQ(request->ResponseCode(), 0);
    EXPECT_FALSE(request->IsDownloadDone());
    // Abort sets the final state itself but leaves the handlers to the next poll. Until then the
    // request still counts as active.
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(_system->ActiveCount(), 1u);
    // A second Abort changes nothing: the next poll reports 1 notification, and the one after it
    // adds none.
    request->Abort();
    EXPECT_EQ(_system->Poll(), 1u);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(_system->ActiveCount(), 0u);
    _system->Poll();
    EXPECT_EQ(notified, 1);
}

TEST_F(WebRequestTest, ATimeoutEndsTheExchangeWithCurlsTimeoutError) {
    const auto request = WebRequest::Create(Url("/slow?ms=1500"), "GET");
    // The server holds its answer for 1500 ms, so the one-second limit ends the exchange first.
    request->SetTimeoutSeconds(1);
    const auto start = std::chrono::steady_clock::now();
    Run(request);
    // Checks that the limit was not applied too early; 900 ms leaves some slack below the full
    // second for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 900ms);
    EXPECT_EQ(request->ResponseCode(), 0);
    EXPECT_THAT(request->Error(), HasSubstr("timed out"));
    EXPECT_FALSE(request->IsDownloadDone());
}

TEST_F(WebRequestTest, EachMethodReachesTheServerAsItself) {
    struct Case {
        std::string method;
        std::string body;
    };
    for (const Case& c : std::vector<Case>{{"GET", ""}, {"POST", "posted"}, {"PUT", "put"}, {"DELETE", ""}}) {
        SCOPED_TRACE(c.method);
        const auto request = WebRequest::Create(Url("/record"), c.method);
        // GET and DELETE send no body here. The check matters for GET, where SetUploadData throws.
        if (!c.body.empty())
            request->SetUploadData(std::vector<std::uint8_t>(c.body.begin(), c.body.end()), "text/plain");
        Run(request);
        EXPECT_EQ(request->ResponseCode(), 200);
        EXPECT_EQ(LastSeen().method, c.method);
        EXPECT_EQ(LastSeen().body, c.body);
        EXPECT_EQ(request->GetResponseHeader("X-Method"), c.method);
        EXPECT_EQ(request->DownloadedText(), c.body);
    }
}

TEST_F(WebRequestTest, HeadGetsTheHeadersWithoutABody) {
    // The server has only a GET handler for this path; httplib answers HEAD through it and leaves
    // out the body.
    const auto request = WebRequest::Create(Url("/hello"), "HEAD");
    Run(request);
    EXPECT_EQ(request->ResponseCode(), 200);
    EXPECT_EQ(request->Error(), "");
    EXPECT_TRUE(request->DownloadedBytes().empty());
    // An empty body counts as a finished download here, unlike after a failed exchange, where
    // IsDownloadDone is false.
    EXPECT_TRUE(request->IsDownloadDone());
    EXPECT_EQ(request->GetResponseHeader("X-Greeting"), "hi there");
}

TEST_F(WebRequestTest, PostSendsTheRawBodyWithItsContentTypeAndNoExpectWait) {
    // Bytes of every value, zeros included, and large enough for curl to ask "100 Continue".
    std::vector<std::uint8_t> body(1536 * 1024);
    // 7 and 256 have no common factor, so each run of 256 bytes holds every value once: 0, 7, 14
    // and so on, with index 37 giving 259 - 256 = 3.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i * 7);
    const auto request = WebRequest::Create(Url("/record"), "POST");
    request->SetUploadData(body, "application/octet-stream");
    Run(request);
    EXPECT_EQ(request->ResponseCode(), 200);
    // The server echoed the upload, so equality shows that neither direction cut the data at a
    // zero byte or changed it.
    EXPECT_EQ(request->DownloadedBytes(), body);
    EXPECT_EQ(request->GetResponseHeader("Content-Type"), "application/octet-stream");
    const Seen seen = LastSeen();
    // With an Expect header the client would hold the body back until the server answered "100
    // Continue" or a wait ran out.
    EXPECT_EQ(seen.headers.count("Expect"), 0u);
    EXPECT_EQ(seen.headers.find("Content-Length")->second, std::to_string(body.size()));

    // A statistics batch: JSON as text/plain; and a POST with nothing to upload gets no made-up type.
    const std::string json = R"({"events":[{"name":"race_end","place":1}]})";
    const auto batch = WebRequest::Create(Url("/record"), "POST");
    batch->SetUploadData(std::vector<std::uint8_t>(json.begin(), json.end()), "text/plain");
    Run(batch);
    EXPECT_EQ(LastSeen().body, json);
    EXPECT_EQ(LastSeen().headers.find("Content-Type")->second, "text/plain");
    const auto empty = WebRequest::Create(Url("/record"), "POST");
    Run(empty);
    EXPECT_EQ(empty->ResponseCode(), 200);
    EXPECT_EQ(LastSeen().headers.count("Content-Type"), 0u);
    // Even without upload data the length is sent, as an explicit zero.
    EXPECT_EQ(LastSeen().headers.find("Content-Length")->second, "0");
}

TEST_F(WebRequestTest, RequestHeadersReachTheServer) {
    const testsupport::DescribedProduct product;
    const auto request = WebRequest::Create(Url("/record"), "GET");
    request->SetRequestHeader("X-Custom", "first");
    // The same name in another case replaces the first value; the server must see one header, not
    // two.
    request->SetRequestHeader("x-custom", "second value");
    Run(request);
    const Seen seen = LastSeen();
    ASSERT_EQ(seen.headers.count("X-Custom"), 1u);
    EXPECT_EQ(seen.headers.find("X-Custom")->second, "second value");
    EXPECT_EQ(seen.headers.find("User-Agent")->second, "Testgame/2.3.4");
}

TEST_F(WebRequestTest, SetupIsFrozenOnceSentAndARequestIsSentOnce) {
    const auto request = WebRequest::Create(Url("/record"), "PUT");
    // Bad arguments are refused while the request can still be set up, so these failures come from
    // the values and not from the state checked further down.
    EXPECT_THROW(request->SetTimeoutSeconds(-1), util::ArgumentException);
    EXPECT_THROW(request->OnCompleted(nullptr), util::ArgumentNullException);
    // A GET takes no upload data even before it is sent. That is reported as an invalid operation,
    // since the arguments themselves are fine.
    EXPECT_THROW(WebRequest::Create(Url("/hello"), "GET")->SetUploadData({1}, "text/plain"),
                 util::InvalidOperationException);
    request->SetTimeoutSeconds(5);
    EXPECT_EQ(request->TimeoutSeconds(), 5);
    Run(request);
    // The request has completed by now, and it still cannot be sent again or changed. The refused
    // Send also leaves the active count at 0.
    EXPECT_THROW(request->Send(), util::InvalidOperationException);
    EXPECT_THROW(request->SetRequestHeader("X-Late", "1"), util::InvalidOperationException);
    EXPECT_THROW(request->SetUploadData({1}, "text/plain"), util::InvalidOperationException);
    EXPECT_THROW(request->SetTimeoutSeconds(1), util::InvalidOperationException);
    EXPECT_EQ(_system->ActiveCount(), 0u);
}

TEST_F(WebRequestTest, TheNotificationFiresExactlyOnceOnThePollingThread) {
    constexpr int Count = 6;
    std::vector<std::shared_ptr<WebRequest>> requests;
    std::vector<int> calls(Count, 0);
    std::vector<std::thread::id> threads;
    for (int i = 0; i < Count; ++i) {
        // Even indexes ask for /missing and odd ones for /hello, so both an error status and a
        // plain success have to notify.
        requests.push_back(WebRequest::Create(Url(i % 2 ? "/hello" : "/missing"), "GET"));
        // `i` is captured by value because the handler runs after the loop variable has moved on.
        // The vectors need no lock, as handlers run on the polling thread.
        requests.back()->OnCompleted([&, i](WebRequest& completed) {
            ++calls[i];
            threads.push_back(std::this_thread::get_id());
            EXPECT_TRUE(completed.IsDone());
        });
        requests.back()->Send();
    }
    // Sending alone completes nothing, so all 6 are still active before the first poll.
    EXPECT_EQ(_system->ActiveCount(), static_cast<std::size_t>(Count));
    ASSERT_TRUE(PollUntil(*_system, [&] { return _system->ActiveCount() == 0; }));
    // Further polls would expose a notification that was delivered twice.
    for (int i = 0; i < 5; ++i) _system->Poll();
    EXPECT_EQ(calls, std::vector<int>(Count, 1));
    EXPECT_EQ(threads, std::vector<std::thread::id>(Count, std::this_thread::get_id()));

    // A handler added after the notification fired is called at once.
    int late = 0;
    requests.front()->OnCompleted([&](WebRequest&) { ++late; });
    EXPECT_EQ(late, 1);
    // The late handler runs alone; those that were already called are not run again.
    EXPECT_EQ(calls[0], 1);
}

TEST_F(WebRequestTest, ARequestNobodyKeepsStillCompletes) {
    long code = 0;
    {
        const auto request = WebRequest::Create(Url("/hello"), "GET");
        request->OnCompleted([&](WebRequest& completed) { code = completed.ResponseCode(); });
        // The only outside reference ends with this block, so the system itself has to keep the
        // request alive until its handlers have run.
        request->Send();
    }
    // No handle is left to ask, so the active count tells when the request has finished.
    EXPECT_TRUE(PollUntil(*_system, [&] { return _system->ActiveCount() == 0; }));
    EXPECT_EQ(code, 200);
}

TEST_F(WebRequestTest, AFailingHandlerIsLoggedAndEverythingElseGoesOn) {
    testsupport::ConsoleCapture log;
    const auto first = WebRequest::Create(Url("/hello"), "GET");
    const auto second = WebRequest::Create(Url("/missing"), "GET");
    std::vector<std::string> ran;
    first->OnCompleted([](WebRequest&) { throw std::runtime_error("handler failed"); });
    // Added behind the throwing handler of the same request, to show that one failure does not
    // skip the handlers after it.
    first->OnCompleted([&](WebRequest&) { ran.push_back("first"); });
    second->OnCompleted([&](WebRequest&) { ran.push_back("second"); });
    // Polling again from a handler is refused, and logged like any other error.
    second->OnCompleted([&](WebRequest&) { _system->Poll(); });
    first->Send();
    second->Send();
    ASSERT_TRUE(PollUntil(*_system, [&] { return _system->ActiveCount() == 0; }));
    // The two requests are independent and may finish in either order.
    EXPECT_THAT(ran, ::testing::UnorderedElementsAre("first", "second"));
    const std::vector<std::string> exceptions = log.Of(LogType::Exception);
    // One entry is the thrown error and the other the refused nested Poll; the two recording
    // handlers log nothing.
    ASSERT_EQ(exceptions.size(), 2u);
    EXPECT_THAT(exceptions, ::testing::Contains(HasSubstr("handler failed")));
    EXPECT_THAT(exceptions, ::testing::Contains(HasSubstr("already polling")));

    // The refused Poll must not leave the system marked as polling, or this request could never
    // complete.
    const auto after = WebRequest::Create(Url("/hello"), "GET");
    Run(after);
    EXPECT_EQ(after->ResponseCode(), 200);
}

TEST_F(WebRequestTest, DisposeStopsARequestWithoutNotification) {
    int notified = 0;
    const auto inFlight = WebRequest::Create(Url("/slow?ms=300"), "GET");
    inFlight->OnCompleted([&](WebRequest&) { ++notified; });
    inFlight->Send();
    ASSERT_TRUE(PollUntil(*_system, [&] { return _slowStarted.load(); }));
    // Unlike Abort, Dispose removes the request from the active count at once and drops its
    // notification.
    inFlight->Dispose();
    EXPECT_TRUE(inFlight->IsDone());
    EXPECT_EQ(inFlight->Error(), "Request aborted");
    EXPECT_EQ(_system->ActiveCount(), 0u);
    // A disposed request reports ObjectDisposedException, where a merely sent one reports
    // InvalidOperationException.
    EXPECT_THROW(inFlight->Send(), util::ObjectDisposedException);
    EXPECT_THROW(inFlight->SetRequestHeader("X-A", "1"), util::ObjectDisposedException);
    // Disposing twice is allowed and does nothing more.
    inFlight->Dispose();

    // Aborted, then disposed before the notification's poll.
    const auto aborted = WebRequest::Create(Url("/hello"), "GET");
    aborted->OnCompleted([&](WebRequest&) { ++notified; });
    aborted->Send();
    aborted->Abort();
    EXPECT_EQ(_system->ActiveCount(), 1u);
    aborted->Dispose();
    EXPECT_EQ(_system->ActiveCount(), 0u);
    // Both requests share the counter, so 0 after these polls means that neither the running nor
    // the already aborted one notified.
    for (int i = 0; i < 3; ++i) _system->Poll();
    EXPECT_EQ(notified, 0);
}

TEST_F(WebRequestTest, DestroyingASystemAbortsItsRequestsWithoutNotification) {
    int notified = 0;
    // A separate system that the test can destroy by itself, while the fixture's stays available
    // for the poll at the end.
    std::optional<WebRequestSystem> own(std::in_place);
    const auto inFlight = WebRequest::Create(Url("/slow?ms=300"), "GET", *own);
    const auto aborted = WebRequest::Create(Url("/hello"), "GET", *own);
    const auto unsent = WebRequest::Create(Url("/hello"), "GET", *own);
    for (const auto& request : {inFlight, aborted}) {
        request->OnCompleted([&](WebRequest&) { ++notified; });
        request->Send();
    }
    aborted->Abort();
    ASSERT_TRUE(PollUntil(*own, [&] { return _slowStarted.load(); }));
    // Waiting for the slow request polled `own`, and those polls also delivered the aborted
    // request's notification, giving 1. The handler added next runs immediately and makes it 2.
    EXPECT_EQ(notified, 1);
    aborted->OnCompleted([&](WebRequest&) { ++notified; });
    EXPECT_EQ(notified, 2);
    // The slow request is still running here. Destroying its system marks it done and aborted but
    // does not call its handler, so the count stays at 2.
    own.reset();
    EXPECT_EQ(notified, 2);
    EXPECT_TRUE(inFlight->IsDone());
    EXPECT_EQ(inFlight->Error(), "Request aborted");
    // The request outlives its system, and Send refuses to run instead of using the destroyed one.
    EXPECT_THROW(unsent->Send(), util::InvalidOperationException);
    _system->Poll();
    EXPECT_EQ(notified, 2);
}

TEST_F(WebRequestTest, RequestsGoThroughTheCurrentSystem) {
    EXPECT_EQ(&WebRequestSystem::Current(), &*_system);
    {
        WebRequestSystem inner;
        // Declared after `inner`, so it is destroyed first and the fixture's system is current
        // again before `inner` goes.
        WebRequestSystem::Scope scope(inner);
        EXPECT_EQ(&WebRequestSystem::Current(), &inner);
        const auto request = WebRequest::Create(Url("/hello"), "GET");
        request->Send();
        // Create picked up the system that was current at that moment, so only `inner` counts the
        // request.
        EXPECT_EQ(inner.ActiveCount(), 1u);
        EXPECT_EQ(_system->ActiveCount(), 0u);
        ASSERT_TRUE(PollUntil(inner, [&] { return request->IsDone(); }));
        EXPECT_EQ(request->ResponseCode(), 200);
    }
    EXPECT_EQ(&WebRequestSystem::Current(), &*_system);
}

TEST_F(WebRequestTest, WaitReturnsOnActivityAndAtOnceWithNothingInFlight) {
    EXPECT_THROW(_system->Wait(-1), util::ArgumentException);
    const auto idleStart = std::chrono::steady_clock::now();
    _system->Wait(2000);
    // A Wait that slept for its full 2000 ms would exceed this one-second bound.
    EXPECT_LT(std::chrono::steady_clock::now() - idleStart, 1s);

    const auto request = WebRequest::Create(Url("/hello"), "GET");
    request->Send();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!request->IsDone() && std::chrono::steady_clock::now() < deadline) {
        _system->Poll();
        // Poll may just have finished the request, so it is checked again before waiting.
        if (!request->IsDone()) _system->Wait(2000);
    }
    // Measured from idleStart, so it covers both parts: a single Wait that ignored network
    // activity and slept its 2000 ms would already break the bound.
    EXPECT_LT(std::chrono::steady_clock::now() - idleStart, 1s);
    EXPECT_EQ(request->ResponseCode(), 200);
}

}  // namespace
}  // namespace engine
