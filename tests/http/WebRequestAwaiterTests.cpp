/*
 * Runs real HTTP requests through coroutine flows that look at their request once per engine
 * frame, and checks the resulting task, the progress reports and who still holds what afterwards.
 * The fixture joins a loopback server, an engine and a pump that drives the web requests from the
 * frame loop. Nothing completes unless a test runs frames, so a task stays pending between a
 * request's end and the next frame. A gate lets tests keep the server's answer back until they
 * have checked the state in between.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestPump.h"
#include "http/WebRequestOperationAwaiterExtensions.h"
#include "support/ClosedPort.h"
#include "support/ConsoleCapture.h"
#include "support/LoopbackServer.h"
#include "support/ReleaseGate.h"
#include "tasks/TaskTestSupport.h"
#include "tasks/Tasks.h"

// Web requests awaited in flows, in the engine's frame loop on the simulated clock, against a
// loopback server. The network works a little in every frame (the input step waits for it), so
// a request takes real time but only a few hundred frames at most.

namespace http {
namespace {

using namespace std::chrono_literals;
using namespace tasks;
using namespace tasks::testing;
using Request = std::shared_ptr<engine::WebRequest>;

using testsupport::ClosedPort;

/// What a tracker was told, in order.
struct Reports {
    // Declared before the tracker, whose callback appends to it.
    std::vector<float> values;
    // The callback captures this, so a Reports must stay where it was built. A copy would share
    // the tracker and keep filling the original's values.
    std::shared_ptr<ProgressTracker<float>> tracker =
        std::make_shared<ProgressTracker<float>>(0.0f, [this](float p) { values.push_back(p); });
};

class WebRequestFlow : public ::testing::Test {
protected:
    void SetUp() override {
        // One second of idling closes a kept-alive connection, which bounds how long a server
        // worker can be tied up by it.
        _http.Server().set_keep_alive_timeout(1);
        _http.Server().set_tcp_nodelay(true);
        _http.Server().Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello world", "text/plain");
        });
        _http.Server().Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("no such page", "text/plain");
        });
        // Ten bytes: the first five at once, the rest once the test releases them.
        _http.Server().Get("/halves", [this](const httplib::Request&, httplib::Response& response) {
            // The declared length is ten, so the provider is called again with offset 5 after the
            // first write. That second call blocks on the gate, which holds the transfer at
            // exactly half.
            response.set_content_provider(10, "text/plain",
                                          [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                              if (offset == 0) return sink.write("01234", 5);
                                              WaitForRelease();
                                              return sink.write("56789", 5);
                                          });
        });
        // Answers only once released (or when the test ends).
        _http.Server().Get("/held", [this](const httplib::Request&, httplib::Response& response) {
            // Set before blocking, so a test that sees the flag knows the request has reached the
            // server and has no answer yet. It is atomic because the handler runs on a server
            // thread.
            _heldStarted = true;
            WaitForRelease();
            response.set_content("late", "text/plain");
        });
        ASSERT_TRUE(_http.Start());
        _engine.emplace();
        _webRequests.emplace(*_engine);
        // The hook reaches the pump through the fixture, so no frame may run once the pump is
        // gone. EndEngine destroys the pump and the engine back to back for that reason.
        _engine->InputHook().Add([this] { _webRequests->System().Wait(2); });
    }

    void TearDown() override {
        // The client goes first, so its kept-alive connections close and the server's workers end.
        EndEngine();
        // A handler still blocked on the gate would keep its worker thread from ending, so the
        // gate opens before the server stops.
        Release();
        _http.Stop();
    }

    std::string Url(const std::string& path) const { return _http.Url(path); }

    // The request is already under way when it is returned, so the flows under test receive a
    // started request.
    Request Send(const std::string& url) {
        auto request = engine::WebRequest::Create(url, "GET");
        request->Send();
        return request;
    }

    /// Runs frames until `condition` holds; false when it does not within the limit.
    bool RunUntil(const std::function<bool()>& condition) { return _engine->RunUntil(condition, 3'000); }

    /// Ends the engine and, first, its web requests.
    void EndEngine() {
        // The pump was built on the engine and must go before it. Resetting an empty optional does
        // nothing, so TearDown may call this again after a test has already done so.
        _webRequests.reset();
        _engine.reset();
    }

    std::int64_t Frames() { return _engine->Frames().FrameCount(); }

    void Release() { _gate.Open(); }

    void WaitForRelease() { _gate.Wait(); }

    testsupport::LoopbackServer _http;
    testsupport::ReleaseGate _gate;
    std::atomic<bool> _heldStarted{false};
    std::optional<engine::Engine> _engine;
    std::optional<engine::WebRequestPump> _webRequests;
    testsupport::ConsoleCapture _log;
};

TEST_F(WebRequestFlow, ResolvesWithTheRequestWhateverItsResultReportingEveryFrameThenOne) {
    const int closedPort = ClosedPort();
    ASSERT_GT(closedPort, 0);
    struct Case {
        std::string url;
        engine::WebRequestResult result;
        long code;
        std::string body;
    };
    // An error status and a refused connection resolve the task just as a success does; the
    // outcome is read from the request. With no response at all, the code is 0 and the body empty.
    const std::vector<Case> cases{
        {Url("/hello"), engine::WebRequestResult::Success, 200, "hello world"},
        {Url("/missing"), engine::WebRequestResult::ProtocolError, 404, "no such page"},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/hello", engine::WebRequestResult::ConnectionError, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Reports reports;
        const Request request = Send(c.url);
        // Taken before the flow starts, because starting it makes the first report without running
        // a frame.
        const std::int64_t start = Frames();
        const auto task = WebRequestOperationAwaiterExtensions::WithProgressTracker(request, reports.tracker);
        EXPECT_EQ(task.Status(), KiwoTaskStatus::Pending);
        ASSERT_TRUE(RunUntil([&] { return task.Status() != KiwoTaskStatus::Pending; }));
        ASSERT_EQ(task.Status(), KiwoTaskStatus::Resolved);
        EXPECT_EQ(task.Result(), request);
        EXPECT_EQ(request->Result(), c.result);
        EXPECT_EQ(request->ResponseCode(), c.code);
        EXPECT_EQ(request->DownloadedText(), c.body);
        // If the flow starts at frame 10 and finds the request done at frame 13, there must be 13
        // - 10 + 1 = 4 reports.
        EXPECT_EQ(reports.values.size(), static_cast<std::size_t>(Frames() - start + 1))
            << "one report when started, one per frame after";
        ASSERT_FALSE(reports.values.empty());
        EXPECT_EQ(reports.values.back(), 1.0f);

        // Once done, a new flow reports 1 and resolves at once.
        Reports again;
        const auto done = WebRequestOperationAwaiterExtensions::WithProgressTracker(request, again.tracker);
        EXPECT_EQ(done.Result(), request);
        EXPECT_EQ(again.values, std::vector<float>{1.0f});
    }
}

TEST_F(WebRequestFlow, ReportsTheShareOfTheBodyReceived) {
    Reports reports;
    const Request request = Send(Url("/halves"));
    const auto task = WebRequestOperationAwaiterExtensions::WithProgressTracker(request, reports.tracker);
    // Five of ten bytes give 0.5, which a float holds exactly, so comparing with == is sound. The
    // gate keeps the transfer there until Release, so the value cannot be missed between frames.
    ASSERT_TRUE(RunUntil([&] { return reports.tracker->Progress() == 0.5f; }));
    EXPECT_EQ(task.Status(), KiwoTaskStatus::Pending);
    Release();
    ASSERT_TRUE(RunUntil([&] { return task.Status() != KiwoTaskStatus::Pending; }));
    EXPECT_EQ(task.Result()->DownloadedText(), "0123456789");
    EXPECT_TRUE(std::is_sorted(reports.values.begin(), reports.values.end()));
    EXPECT_EQ(reports.values.front(), 0.0f) << "nothing received when it starts";
    EXPECT_EQ(reports.values.back(), 1.0f);
}

TEST_F(WebRequestFlow, AnAbortedOrDisposedRequestEndsTheFlowAsAborted) {
    for (const bool dispose : {false, true}) {
        SCOPED_TRACE(dispose ? "disposed" : "aborted");
        // Both rounds share the fixture. Without this reset the second round would see the first
        // round's flag and go on before its own request had reached the server.
        _heldStarted = false;
        Reports reports;
        const Request request = Send(Url("/held"));
        const auto task = WebRequestOperationAwaiterExtensions::WithProgressTracker(request, reports.tracker);
        ASSERT_TRUE(RunUntil([&] { return _heldStarted.load(); }));
        if (dispose) {
            request->Dispose();
        } else {
            request->Abort();
        }
        EXPECT_EQ(task.Status(), KiwoTaskStatus::Pending) << "it finds the request done on the next frame";
        // One frame is enough: the request is already done, and the flow only has to look at it
        // again.
        _engine->RunFrame();
        ASSERT_EQ(task.Status(), KiwoTaskStatus::Resolved);
        // A disposed request must still give its result and error, since the resolved task hands
        // out that same object.
        EXPECT_EQ(task.Result()->Result(), engine::WebRequestResult::ConnectionError);
        EXPECT_EQ(task.Result()->Error(), "Request aborted");
        EXPECT_EQ(reports.values.back(), 1.0f);
    }
}

TEST_F(WebRequestFlow, ADisposedTaskStopsReportingAndLetsGoOfTheRequestAndTracker) {
    Reports reports;
    Request request = Send(Url("/held"));
    // Watches the request without keeping it alive, so its expiry shows that the last owner has
    // gone.
    const std::weak_ptr<engine::WebRequest> requestWatch = request;
    const auto task = WebRequestOperationAwaiterExtensions::WithProgressTracker(request, reports.tracker);
    ASSERT_TRUE(RunUntil([&] { return _heldStarted.load(); }));
    task.Dispose();
    EXPECT_TRUE(Holds<util::ObjectDisposedException>(task.Error()));
    const std::size_t reported = reports.values.size();
    // These frames would bring further reports if the disposed flow were still running.
    _engine->RunFrames(3);
    EXPECT_EQ(reports.values.size(), reported);
    // The one remaining owner is the reports object itself.
    EXPECT_EQ(reports.tracker.use_count(), 1) << "the flow ended and let go of the tracker";
    request->Dispose();
    // With the test's own reference dropped, a request that is still alive would have to be held
    // by someone else, such as the flow.
    request.reset();
    EXPECT_TRUE(requestWatch.expired()) << "the flow let go of the request";
}

TEST_F(WebRequestFlow, AFlowNobodyHoldsStillRunsToTheEnd) {
    Reports reports;
    const Request request = Send(Url("/hello"));
    // The returned task is dropped at once, so the end of the flow can be seen only through the
    // tracker's final 1.
    WebRequestOperationAwaiterExtensions::WithProgressTracker(request, reports.tracker);
    ASSERT_TRUE(RunUntil([&] { return !reports.values.empty() && reports.values.back() == 1.0f; }));
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(reports.tracker.use_count(), 1);
}

TEST_F(WebRequestFlow, WhenTheEngineGoesFirstTheTaskStaysPendingAndLetsGoOfItsWaiters) {
    Reports reports;
    Request request = Send(Url("/held"));
    const std::weak_ptr<engine::WebRequest> requestWatch = request;
    auto waiter = std::make_shared<int>(0);
    const std::weak_ptr<int> waiterWatch = waiter;
    IKiwoTask<Request> task = WebRequestOperationAwaiterExtensions::WithProgressTracker(request, reports.tracker);
    // The callback takes over the only reference to the integer, so the weak pointer expires
    // exactly when the callback is destroyed.
    task.Done([waiter = std::move(waiter)] {});
    ASSERT_TRUE(RunUntil([&] { return _heldStarted.load(); }));
    const std::size_t reported = reports.values.size();

    EndEngine();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Error(), "Request aborted");
    EXPECT_EQ(task.Status(), KiwoTaskStatus::Pending) << "no frame is left to find it done";
    EXPECT_EQ(reports.values.size(), reported);
    EXPECT_TRUE(waiterWatch.expired()) << "what waited on the task was let go";

    request.reset();
    EXPECT_FALSE(requestWatch.expired()) << "the suspended flow still holds it";
    // Dropping the test's task handle destroys the suspended flow, and its reference to the
    // request goes with it.
    task = nullptr;
    EXPECT_TRUE(requestWatch.expired());
}

TEST_F(WebRequestFlow, AwaitingARequestGivesItBack) {
    // The request is passed by value so that the coroutine frame owns it while suspended. A
    // reference would dangle, because the caller passes a temporary.
    auto read = [](Request request) -> IKiwoTask<std::string> {
        const Request done = co_await WebRequestOperationAwaiterExtensions::GetAwaiter(std::move(request));
        const Request again = co_await WebRequestOperationAwaiterExtensions::GetAwaiter(done);  // done: no wait
        co_return again->DownloadedText();
    };
    const auto text = read(Send(Url("/hello")));
    // No frame has run yet, so the first await must have suspended.
    EXPECT_EQ(text.Status(), KiwoTaskStatus::Pending);
    ASSERT_TRUE(RunUntil([&] { return text.Status() != KiwoTaskStatus::Pending; }));
    EXPECT_EQ(text.Result(), "hello world");
}

TEST_F(WebRequestFlow, AbsentArgumentsRejectTheTask) {
    Reports reports;
    // Here a missing argument comes back as a rejected task, whereas GetAwaiter below raises in
    // the call itself.
    EXPECT_EQ(ParamOf(WebRequestOperationAwaiterExtensions::WithProgressTracker(nullptr, reports.tracker).Error()),
              "webRequestOperation");
    EXPECT_EQ(ParamOf(WebRequestOperationAwaiterExtensions::WithProgressTracker(Send(Url("/hello")), nullptr).Error()),
              "progressTracker");
    EXPECT_EQ(ParamOf(Raised([] { WebRequestOperationAwaiterExtensions::GetAwaiter(nullptr); })),
              "webRequestOperation");
    EXPECT_TRUE(reports.values.empty());
}

}  // namespace
}  // namespace http
