/*
 * Drives the limiter with real HTTP requests, so that its limit is measured at the server and not
 * by its own counters. `Ask` hands a request to the limiter, which passes it to the connection,
 * and the tasks settle while `PollUntil` turns the web request system on the test's thread. The
 * server's handlers run on other threads, so what they share with the test, the arrivals, the
 * counts and the release flag, is guarded by `_mutex`.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/net/WebRequestSystem.h"
#include "http/RequestCountLimiter.h"
#include "http/WebRequestConnection.h"
#include "support/ConsoleCapture.h"
#include "support/LoopbackServer.h"
#include "tasks/Tasks.h"

// The limiter over the real connection, against a loopback server that holds every request until
// the test releases them and counts how many it holds at once.

namespace http {
namespace {

using namespace std::chrono_literals;
using namespace tasks;
using Task = IKiwoTask<HttpResponsePtr>;

class RequestCountLimiterLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        // Idle kept-alive connections close after a second, so they do not hold the server's
        // threads for long when a test stops it.
        _http.Server().set_keep_alive_timeout(1);
        _http.Server().Get(R"(/held/(\d+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock lock(_mutex);
            _arrived.insert(request.matches[1]);
            _peak = std::max(_peak, ++_holding);
            // Waiting gives up the mutex, so further requests can enter and be counted. The ten
            // seconds bound a test that never releases, and once the flag is set later requests
            // pass straight through.
            _release.wait_for(lock, 10s, [this] { return _released; });
            --_holding;
            response.set_content("answer " + std::string(request.matches[1]), "text/plain");
        });
        ASSERT_TRUE(_http.Start());
    }

    // Releases first, because handlers still waiting would hold up stopping the server. The rest
    // goes from user to used: limiter, connection, scope, then system.
    void TearDown() override {
        Release();
        _limiter.reset();
        _connection.reset();
        _scope.reset();
        _system.reset();
        _http.Stop();
    }

    // The number of rounds is bounded so that a condition that never comes true fails the test
    // instead of hanging it. The last check counts a condition met in the final round.
    bool PollUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 5'000 && !condition(); ++i) {
            _system->Wait(2);
            _system->Poll();
        }
        return condition();
    }

    std::size_t Arrived() {
        std::lock_guard lock(_mutex);
        return _arrived.size();
    }

    // Setting the flag under the mutex keeps a handler from missing the wake-up between checking
    // the flag and falling asleep.
    void Release() {
        {
            std::lock_guard lock(_mutex);
            _released = true;
        }
        _release.notify_all();
    }

    Task Ask(int n, CancellationToken token = {}) {
        return _limiter->RegisterRequest(
            std::make_shared<HttpRequest>(HttpMethod::Get(), _http.Url("/held/" + std::to_string(n))), token);
    }

    testsupport::LoopbackServer _http;
    std::mutex _mutex;
    std::condition_variable _release;
    bool _released = false;
    std::set<std::string> _arrived;
    int _holding = 0;
    int _peak = 0;
    testsupport::ConsoleCapture _log;
    // Declaration order matters, since the scope is built from the system and the limiter from the
    // connection. The optionals let `TearDown` end each one at a chosen point.
    std::optional<engine::WebRequestSystem> _system{std::in_place};
    std::optional<engine::WebRequestSystem::Scope> _scope{std::in_place, *_system};
    std::shared_ptr<WebRequestConnection> _connection = std::make_shared<WebRequestConnection>();
    std::optional<RequestCountLimiter<HttpRequest, HttpResponse>> _limiter{std::in_place, 2, _connection};
};

TEST_F(RequestCountLimiterLoopback, NeverRunsMoreThanTheMaximumAndEachCallerGetsItsAnswer) {
    CancellationTokenSource dropped;
    std::vector<Task> tasks;
    // With two places, 0 and 1 run and 2 to 5 queue, which gives the four pending below. Number 3
    // carries the token and is cancelled while it waits.
    for (int n = 0; n < 6; ++n) tasks.push_back(Ask(n, n == 3 ? dropped.Token() : CancellationToken::None()));
    ASSERT_TRUE(PollUntil([&] { return Arrived() == 2; }));
    EXPECT_EQ(_connection->ExecutingCount(), 2u);
    EXPECT_EQ(_limiter->PendingRequests(), 4u);
    dropped.Cancel();
    EXPECT_TRUE(util::ErrorIs<TaskCanceledException>(tasks[3].Error()));

    Release();
    ASSERT_TRUE(PollUntil([&] {
        return std::all_of(tasks.begin(), tasks.end(),
                           [](const Task& t) { return t.Status() != KiwoTaskStatus::Pending; });
    }));
    for (int n = 0; n < 6; ++n) {
        if (n == 3) continue;
        SCOPED_TRACE(n);
        ASSERT_EQ(tasks[n].Status(), KiwoTaskStatus::Resolved);
        const auto& response = *tasks[n].Result();
        EXPECT_EQ(response.StatusCode, 200);
        ASSERT_TRUE(response.Content);
        EXPECT_EQ(std::string(response.Content->Bytes().begin(), response.Content->Bytes().end()),
                  "answer " + std::to_string(n));
    }
    // The guard ends with the test body, before `TearDown` takes the same mutex in `Release`.
    std::lock_guard lock(_mutex);
    EXPECT_EQ(_arrived, (std::set<std::string>{"0", "1", "2", "4", "5"}));  // the cancelled one never went out
    EXPECT_LE(_peak, 2);
    EXPECT_EQ(_limiter->RunningRequests(), 0);
    EXPECT_EQ(_connection->ExecutingCount(), 0u);
}

TEST_F(RequestCountLimiterLoopback, CancelAllEndsTheRunningAndTheQueuedAtOnce) {
    std::vector<Task> tasks;
    for (int n = 0; n < 4; ++n) tasks.push_back(Ask(n));
    ASSERT_TRUE(PollUntil([&] { return Arrived() == 2; }));
    // There is no poll between this call and the checks, so all four tasks must be settled and
    // both places free when it returns.
    _limiter->CancelAllRequests();
    for (const auto& task : tasks) EXPECT_TRUE(util::ErrorIs<TaskCanceledException>(task.Error()));
    EXPECT_EQ(_limiter->RunningRequests(), 0);
    EXPECT_EQ(_connection->ExecutingCount(), 0u);

    // The server may still hold 0 and 1 although their callers have given up. Releasing lets those
    // handlers finish and 9 pass without waiting; 2 and 3 were queued and must not appear among
    // the arrivals.
    Release();
    const auto after = Ask(9);
    ASSERT_TRUE(PollUntil([&] { return after.Status() != KiwoTaskStatus::Pending; }));
    ASSERT_EQ(after.Status(), KiwoTaskStatus::Resolved);
    EXPECT_EQ(after.Result()->StatusCode, 200);
    std::lock_guard lock(_mutex);
    EXPECT_EQ(_arrived, (std::set<std::string>{"0", "1", "9"}));
}

}  // namespace
}  // namespace http
