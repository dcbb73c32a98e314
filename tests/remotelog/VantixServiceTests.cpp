/*
 * Drives VantixService end to end: lines written to ConsoleLog are picked up by the service, sent
 * over HTTP through a connection that the engine's frames keep moving, and recorded by a loopback
 * server. The fixture also listens to the same log, so tests can compare what the console handed
 * out with what arrived. Server handlers run on other threads and share the recorded requests and
 * the hold flag with the test thread under one mutex. A test logs, runs frames until the service
 * is idle and then checks counters and requests; the burst test also looks while answers are held
 * back.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/net/WebRequestPump.h"
#include "engine/storage/PreferenceStore.h"
#include "http/WebRequestConnection.h"
#include "remotelog/UserIdUtils.h"
#include "remotelog/VantixService.h"
#include "support/ClosedPort.h"
#include "support/ConsoleCapture.h"
#include "support/LoopbackServer.h"
#include "support/TempFolder.h"

// The game's forwarding of its console lines, in the engine's frame loop, over the real
// connection to a log intake on loopback.

namespace remotelog {
namespace {

using namespace std::chrono_literals;
using engine::ConsoleLog;
using engine::LogType;

/// One request the intake received.
struct Received {
    std::string target, contentType, body;
    std::multimap<std::string, std::string> params;
    // A missing key gives "(absent)", which a test can tell from a parameter sent with an empty
    // value.
    std::string Param(const std::string& key) const {
        const auto found = params.find(key);
        return found == params.end() ? "(absent)" : found->second;
    }
};

/// One line the console log handed out, with its stack trace.
struct Line {
    std::string message, trace;
    LogType type;
};

// SetUp builds everything except the service, so that a test can choose the URL, the connection
// and the moment forwarding begins. No frame may run once TearDown has reset _webRequests, because
// the input hook dereferences it.
class VantixForwarding : public ::testing::Test {
protected:
    void SetUp() override {
        // A kept-alive connection occupies a server thread while it idles, so a short timeout
        // keeps stopping the server quick.
        _intake.Server().set_keep_alive_timeout(1);
        _intake.Server().Post("/addlog", [this](const httplib::Request& request, httplib::Response& response) {
            {
                // The request is recorded before any holding, so a test can see that it arrived
                // while its answer is still kept back.
                std::unique_lock lock(_mutex);
                _received.push_back({request.target,
                                     request.get_header_value("Content-Type"),
                                     request.body,
                                     {request.params.begin(), request.params.end()}});
                _changed.notify_all();
                // Waiting gives up the mutex, so other handlers can record and the test thread can
                // read or release meanwhile. The ten seconds bound the wait if Release is not
                // called.
                _changed.wait_for(lock, 10s, [this] { return !_hold; });
            }
            // Read after the wait, so a held request gets the status in force when it is let go.
            response.status = _status;
        });
        ASSERT_TRUE(_intake.Start());
        engine::ApplicationInfo::SetDataFolder(_data.Path());
        _store.emplace(engine::PreferenceStore::FileIn(_data.Path()));
        _storeScope.emplace(*_store);
        _engine.emplace();
        _webRequests.emplace(*_engine);
        _engine->InputHook().Add([this] { _webRequests->System().Wait(2); });
        // Takes lines of every type, so _lines also holds those the service does not forward.
        _lineSubscription = ConsoleLog::MessageReceived().Subscribe(
            [this](const std::string& message, const std::string& trace, LogType type) {
                _lines.push_back({message, trace, type});
            });
    }

    void TearDown() override {
        // The handler captures this fixture while the log's event is reached through a static call
        // and outlives it, so the subscription must end before _lines is destroyed.
        ConsoleLog::MessageReceived().Unsubscribe(_lineSubscription);
        _service.reset();
        _webRequests.reset();
        _engine.reset();
        // Lets held handlers answer at once; otherwise stopping the server could have to sit out
        // their ten seconds.
        Release();
        _intake.Stop();
        engine::ApplicationInfo::SetDataFolder({});
    }

    // Replaces any earlier service, so a reference from a previous call is dead after the next
    // one, and after _service.reset().
    VantixService& Start(const std::string& url) {
        _service.emplace(url, std::make_shared<http::WebRequestConnection>());
        return *_service;
    }

    /// Runs frames until the service has nothing under way or waiting.
    bool RunUntilIdle() {
        // A failed send ends like a delivered one here, so true means that the work is over, not
        // that it succeeded. The limit turns a send that never ends into a failed assertion.
        return _engine->RunUntil([this] { return _service->InFlight() == 0 && _service->Queued() == 0; }, 3'000);
    }

    // Returns a copy taken under the lock, since server threads may append to the vector while the
    // caller reads the result.
    std::vector<Received> ReceivedSoFar() {
        std::lock_guard lock(_mutex);
        return _received;
    }

    void Hold() {
        std::lock_guard lock(_mutex);
        _hold = true;
    }
    void Release() {
        {
            std::lock_guard lock(_mutex);
            _hold = false;
        }
        // Handlers sleep on this condition, so clearing the flag without waking them could leave
        // them waiting until their time limit.
        _changed.notify_all();
    }

    testsupport::ConsoleCapture _log;
    testsupport::TempFolder _data;
    testsupport::LoopbackServer _intake;
    // The mutex, the condition and the vector are used by the server's handlers but destroyed
    // before _intake, which is declared above them. That is why TearDown has to stop the server
    // itself.
    std::mutex _mutex;
    std::condition_variable _changed;
    std::vector<Received> _received;
    bool _hold = false;
    int _status = 200;
    std::optional<engine::PreferenceStore> _store;
    // Declared after the store it refers to, so it is destroyed first.
    std::optional<engine::PreferenceStore::Scope> _storeScope;
    std::optional<engine::Engine> _engine;
    std::optional<engine::WebRequestPump> _webRequests;
    std::optional<VantixService> _service;
    std::vector<Line> _lines;
    engine::ConsoleLog::MessageEvent::SubscriptionId _lineSubscription = 0;
};

TEST_F(VantixForwarding, ErrorsWarningsAndExceptionsReachTheIntakeInTheirWireForm) {
    VantixService& service = Start(_intake.Url("/addlog"));
    // The leading blank lines here and the \r\n in the warning test how the type parameter is
    // derived: it is the first line with text, without its line ending.
    ConsoleLog::Error("\n\nFirst line of the error\nsecond line");
    ConsoleLog::Warning("Careful\r\nmore");
    ConsoleLog::Exception(std::make_exception_ptr(std::runtime_error("it broke")), "While loading");
    ConsoleLog::Info("plain line");
    ConsoleLog::Assert("a condition");
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(service.Statistics().Delivered, 3u);

    const std::vector<Received> received = ReceivedSoFar();
    ASSERT_EQ(received.size(), 3u) << "plain lines and assertions are not forwarded";
    std::map<std::string, Received> byLogType;
    // Several sends can be under way together, so arrival order is not relied on; each request is
    // found by the log type in its body.
    for (const Received& r : received) {
        const std::size_t at = r.body.find("\"logtype\": \"");
        ASSERT_NE(at, std::string::npos) << r.body;
        // The searched text is 12 characters long, so the value starts at at + 12 and runs to the
        // next quote. With at = 0 and "Error" as the value, the closing quote is at 17 and 17 - 0
        // - 12 gives its 5 characters.
        byLogType[r.body.substr(at + 12, r.body.find('"', at + 12) - at - 12)] = r;
    }
    const std::string uid = UserIdUtils::UserId();
    const std::string header = "{\"build\": \"" + std::string(engine::ApplicationInfo::Version()) +
                               "\",\n\"platform\": \"" + std::string(engine::ApplicationInfo::Platform()) +
                               "\",\n\"logtype\": \"";
    ASSERT_EQ(_lines.size(), 5u);
    struct Expected {
        std::string logType, type;
        // Refers into _lines, so nothing may be logged while the expectations are in use: a
        // growing vector could move its elements.
        const Line& line;
    };
    const std::vector<Expected> expected{
        {"Error", "First line of the error", _lines[0]},
        {"Warning", "Careful", _lines[1]},
        {"Exception", _lines[2].message.substr(0, _lines[2].message.find('\n')), _lines[2]},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.logType);
        ASSERT_EQ(byLogType.count(e.logType), 1u);
        const Received& r = byLogType[e.logType];
        EXPECT_EQ(r.contentType, "text/plain");
        // The whole target is compared, so parameter order counts too. The uid is appended as it
        // is, which holds only while it has no characters that need encoding.
        EXPECT_EQ(r.target,
                  "/addlog?v=2&project=ZuqOvandrel&type=" + httplib::detail::encode_query_param(e.type) + "&uid=" + uid)
            << "no version";
        EXPECT_EQ(r.Param("type"), e.type);
        EXPECT_EQ(r.Param("version"), "(absent)");
        EXPECT_EQ(r.body, header + e.logType + "\"\n}\n\n" + e.line.message + "\n" + e.line.trace);
    }
    EXPECT_FALSE(_lines[0].trace.empty()) << "errors carry their stack";
    // Each forwarded line overwrites the one logtype entry. The plain line and the assertion came
    // later but left it alone, so it still names the exception.
    EXPECT_EQ(service.AdditionalArgs().back(), LogParameter("logtype", "Exception")) << "the key keeps its place";
    EXPECT_EQ(service.AdditionalArgs().front(), LogParameter("uid", uid));
}

TEST_F(VantixForwarding, AFailedSendIsLostWithoutALineAndNothingFollowsIt) {
    const int closedPort = testsupport::ClosedPort();
    ASSERT_GT(closedPort, 0);
    struct Case {
        const char* name;
        std::string url;
        int status;
    };
    // The status 200 marks the two cases in which nothing reaches the intake: the closed port and
    // the refused line. The request count below relies on that.
    const std::vector<Case> cases{
        {"the service is down", "http://127.0.0.1:" + std::to_string(closedPort) + "/addlog", 200},
        {"the service answers 500", _intake.Url("/addlog"), 500},
        {"the service answers 404", _intake.Url("/addlog"), 404},
        {"the line is over the size limit", _intake.Url("/addlog"), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _status = c.status;
        const std::size_t receivedBefore = ReceivedSoFar().size();
        VantixService& service = Start(c.url);
        _log.lines.clear();
        // This compares pointers, not text. Both come from the same vector, so they are equal only
        // for the last case.
        const bool tooLong = c.name == cases.back().name;
        // The message alone just fits the limit; the header and the stack trace around it take the
        // body over.
        const std::string error =
            tooLong ? std::string(static_cast<std::size_t>(VantixService::MaxLogSize), 'x') : "the only error";
        ConsoleLog::Error(error);
        ASSERT_TRUE(RunUntilIdle());
        // Extra frames after the end give a retry or a late console line the chance to show up
        // before the checks.
        _engine->RunFrames(20);
        // Sent counts attempts: the line refused for its size is included although no request
        // leaves.
        EXPECT_EQ(service.Statistics().Sent, 1u);
        EXPECT_EQ(service.Statistics().Failed, 1u);
        EXPECT_EQ(service.InFlight() + service.Queued(), 0u);
        EXPECT_EQ(_log.Messages(), std::vector<std::string>{error}) << "the failure logs nothing";
        // The intake keeps its requests across cases, so only the growth since this case began is
        // compared.
        EXPECT_EQ(ReceivedSoFar().size() - receivedBefore, c.status == 200 ? 0u : 1u);
        _service.reset();
    }
}

/// A transport that reports on the console what it does, as a logging decorator of the
/// connection would: a line naming the request's URL when it sends and when the answer comes,
/// and a line without it while it sends.
class ChattyConnection : public VantixService::HttpManager {
public:
    tasks::IKiwoTask<http::HttpResponsePtr> RegisterRequest(http::HttpRequestPtr request,
                                                            tasks::CancellationToken token) override {
        ConsoleLog::Error("Sending POST " + request->RequestUri);
        // This line does not name the URL, so a filter that only looked for the URL in the text
        // would forward it.
        ConsoleLog::Warning("a transport warning while sending");
        // Copied first, because the request is moved into the inner call and the continuation runs
        // after this method has returned.
        const std::string uri = request->RequestUri;
        return _inner.RegisterRequest(std::move(request), token).ThenResult([uri](const http::HttpResponsePtr& r) {
            ConsoleLog::Error("Request to " + uri + " ended with " + std::to_string(r->StatusCode));
        });
    }
    void CancelAllRequests() override { _inner.CancelAllRequests(); }

private:
    http::WebRequestConnection _inner;
};

TEST_F(VantixForwarding, WhatTheTransportLogsIsNeverForwarded) {
    _status = 500;
    _service.emplace(_intake.Url("/addlog"), std::make_shared<ChattyConnection>());
    // More than can be under way at once: the rest are sent from the ends of the first sends,
    // outside the console's callback, where the transport's lines reach every subscriber.
    const std::size_t errors = VantixService::MaxInFlight + 2;
    for (std::size_t i = 0; i < errors; ++i) ConsoleLog::Error("the game's error " + std::to_string(i));
    ASSERT_TRUE(RunUntilIdle());
    _engine->RunFrames(20);
    // A forwarded transport line would be a send of its own and push this count past errors.
    EXPECT_EQ(_service->Statistics().Sent, errors);
    EXPECT_EQ(ReceivedSoFar().size(), errors);
    // Only the two sends that had to queue write their lines outside the console's callback. The
    // warnings from the first MaxInFlight sends do not reach the capture.
    EXPECT_EQ(_log.Count("a transport warning while sending"), 2) << "the transport's lines reached the console";
    // One line per game error, one per answer, and "Sending POST" from the two queued sends only.
    EXPECT_EQ(_log.Of(LogType::Error).size(), errors + errors + 2) << "the game's errors and the transport's";

    // The engine's report of a failing completion handler names the request's URL too.
    ConsoleLog::Exception(std::make_exception_ptr(std::runtime_error("x")),
                          "Completed notification of POST " + _intake.Url("/addlog") + "?v=2&project=ZuqOvandrel");
    // Nothing is under way here, so a forwarded line would be sent within the logging call; no
    // frame is needed before checking.
    EXPECT_EQ(_service->Statistics().Sent, errors);
}

TEST_F(VantixForwarding, ABurstOfTenThousandErrorsNeverWaitsForTheNetworkAndStaysBounded) {
    Hold();
    VantixService& service = Start(_intake.Url("/addlog"));
    constexpr std::size_t Burst = 10'000;
    _engine->RunFrame();
    for (std::size_t i = 0; i < Burst; ++i) ConsoleLog::Error("error " + std::to_string(i));
    // The whole burst was logged while the intake holds every answer: nothing waited for it.
    EXPECT_EQ(service.InFlight(), VantixService::MaxInFlight);
    EXPECT_EQ(service.Queued(), VantixService::MaxQueued);
    const std::size_t kept = VantixService::MaxInFlight + VantixService::MaxQueued;
    // Lines that find both the sending slots and the queue full are counted as dropped, so kept
    // and dropped add up to the burst.
    EXPECT_EQ(service.Statistics().Dropped, Burst - kept);

    // Frames go on while the answers are held.
    const std::int64_t before = _engine->Frames().FrameCount();
    _engine->RunFrames(5);
    EXPECT_EQ(_engine->Frames().FrameCount(), before + 5);

    Release();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(service.Statistics().Delivered, kept);
    std::set<std::string> types;
    // Sets are compared because arrival order is not fixed. Each error is a single line, so its
    // type parameter is the whole message.
    for (const Received& r : ReceivedSoFar()) types.insert(r.Param("type"));
    std::set<std::string> first;
    for (std::size_t i = 0; i < kept; ++i) first.insert("error " + std::to_string(i));
    EXPECT_EQ(types, first) << "the earliest lines are kept, the newest dropped";

    // Gone while sends are under way: their late ends touch nothing.
    Hold();
    for (int i = 0; i < 10; ++i) ConsoleLog::Error("late " + std::to_string(i));
    // Gives the requests time to get under way, so that the service is destroyed with answers
    // still outstanding.
    _engine->RunFrames(3);
    _service.reset();
    Release();
    // The late answers arrive in these frames. Nothing is asserted: the test passes if they run
    // through without touching the destroyed service.
    _engine->RunFrames(10);
}

}  // namespace
}  // namespace remotelog
