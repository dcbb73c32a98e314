/*
 * Sends analytics events over a real HTTP connection to a server on loopback, then checks the
 * bodies that arrive and the way the returned tasks end. The fixture joins the server, an engine
 * with its web request pump, and the connection that the backends share. A test sends through a
 * manager or straight through a backend, then calls Settle to run engine frames until the task is
 * no longer pending. Meanwhile the server's handler records each request under _mutex and picks
 * its answer from _status and _failRequest, so these are set before the send they are meant for.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analytics/AnalyticsConfig.h"
#include "analytics/AnalyticsExceptions.h"
#include "analytics/AnalyticsManager.h"
#include "analytics/DispatchTestEvent.h"
#include "analytics/KiwoAnalyticsBackend.h"
#include "engine/core/Engine.h"
#include "engine/net/WebRequestPump.h"
#include "http/WebRequestConnection.h"
#include "support/ClosedPort.h"
#include "support/ConsoleCapture.h"
#include "support/LoopbackServer.h"
#include "tasks/TaskTestSupport.h"

// The dispatch in the engine's frame loop, over the real connection to an intake on loopback.

namespace analytics {
namespace {

using tasks::KiwoTaskStatus;
using tasks::testing::Message;

/// One request the intake received.
struct Received {
    std::string contentType, body;
};

// Holds both ends of the connection. The engine and the pump are optionals so that SetUp and
// TearDown can create and destroy them at a chosen point instead of with the fixture object.
class AnalyticsOverLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        // An idle keep-alive connection is given up after one second, so it cannot occupy a server
        // thread for longer than that.
        _intake.Server().set_keep_alive_timeout(1);
        _intake.Server().Post("/events", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(_mutex);
            _received.push_back({request.get_header_value("Content-Type"), request.body});
            // The request was stored just above, so the size is its number counted from 1.
            // Clearing _received starts the numbering again.
            const bool fail = _failRequest && *_failRequest == _received.size();
            response.status = fail ? 500 : _status;
            // Successful answers keep an empty body; _answer goes out only with a failure, where
            // the error text is expected to quote it.
            if (fail || _status >= 300) response.set_content(_answer, "text/plain");
        });
        ASSERT_TRUE(_intake.Start());
        _engine.emplace();
        _webRequests.emplace(*_engine);
        // The hook uses _webRequests each time it runs, so no frame may run after TearDown has
        // reset the pump.
        _engine->InputHook().Add([this] { _webRequests->System().Wait(2); });
        _http = std::make_shared<http::WebRequestConnection>();
    }

    // Undoes SetUp in reverse: the pump was built from the engine and goes first, and the server
    // stays up until the client side is gone.
    void TearDown() override {
        _webRequests.reset();
        _engine.reset();
        _intake.Stop();
    }

    std::shared_ptr<const AnalyticsConfig> Config(std::string url, bool zeroCodeIsSuccess = false,
                                                  std::int32_t max = 65536) {
        return std::make_shared<const AnalyticsConfig>(std::move(url), "ZuqOvandrel", "Android", "1.2",
                                                       zeroCodeIsSuccess, max);
    }

    /// Runs frames until `task` has ended.
    bool Settle(const tasks::IKiwoTask<>& task) {
        // Resolved and Rejected both end the wait, so callers still have to check which one it
        // was.
        return _engine->RunUntil([&] { return task.Status() != KiwoTaskStatus::Pending; }, 3'000);
    }

    // Returns a copy made under the lock, so a test can walk through it without holding _mutex
    // against the server's handler.
    std::vector<Received> ReceivedSoFar() {
        std::lock_guard lock(_mutex);
        return _received;
    }

    testsupport::ConsoleCapture _log;
    testsupport::LoopbackServer _intake;
    std::mutex _mutex;
    std::vector<Received> _received;
    int _status = 200;
    std::string _answer = "intake broke";
    std::optional<std::size_t> _failRequest;  // the request (1, 2, ...) answered with 500
    std::optional<engine::Engine> _engine;
    std::optional<engine::WebRequestPump> _webRequests;
    std::shared_ptr<http::WebRequestConnection> _http;
};

TEST_F(AnalyticsOverLoopback, ASentEventArrivesAsAOneElementJsonArrayOfPlainText) {
    AnalyticsManager manager(Config(_intake.Url("/events")),
                             std::make_shared<KiwoAnalyticsBackend>(Config(_intake.Url("/events")), _http));
    const auto evt = testing::MakeEvent("fps_count");
    evt->Add("fps", std::int32_t{60}, "/ui8");
    // The quote and the line feed need escaping, and the two-byte character has to pass through as
    // it is.
    evt->Add("last_played_level_name", std::string("Level_one \"\xC3\xA9\"\n"), "/pd16");
    const tasks::IKiwoTask<> sent = manager.SendEvent(evt);
    ASSERT_TRUE(Settle(sent));
    EXPECT_EQ(sent.Status(), KiwoTaskStatus::Resolved);

    const std::vector<Received> received = ReceivedSoFar();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].contentType, "text/plain");
    const std::string& body = received[0].body;
    EXPECT_EQ(body.substr(0, 2), "[{");
    EXPECT_EQ(body.substr(body.size() - 2), "}]");
    const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(body);
    ASSERT_TRUE(parsed.is_array());
    ASSERT_EQ(parsed.size(), 1u);
    // The order shows who added what: type and v come with the new event, then the two parameters
    // added above, then project, version and env, which the manager appends during SendEvent.
    EXPECT_EQ(parsed[0].dump(),
              R"({"type":"fps_count","v":"2","fps/ui8":60,"last_played_level_name/pd16":)"
              R"("Level_one \"é\"\n","project":"ZuqOvandrel","version/pd16":"1.2","env/pd32":"Android"})");
    EXPECT_EQ(parsed.dump(), body) << "compact, with nothing between the elements";
}

TEST_F(AnalyticsOverLoopback, FailedSendsRejectWithTheStatusAndTheAnswer) {
    const int closedPort = testsupport::ClosedPort();
    ASSERT_GT(closedPort, 0);
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(closedPort) + "/events";
    struct Case {
        const char* name;
        std::string url;
        bool zeroCodeIsSuccess;
        int status;
        std::optional<std::string> error;  // none: delivered
    };
    // An error text is the status, a space and the answer. With no answer the status is the bare
    // number 0 and nothing follows the space. The flag turns only that status into success: the
    // 404 case sets it and is still rejected.
    const std::vector<Case> cases{
        {"the intake answers 500", _intake.Url("/events"), false, 500,
         "Analytics backend failed to send event! Status: InternalServerError intake broke"},
        {"404 even when status 0 would do", _intake.Url("/events"), true, 404,
         "Analytics backend failed to send event! Status: NotFound intake broke"},
        {"nothing answers", nowhere, false, 200, "Analytics backend failed to send event! Status: 0 "},
        {"nothing answers, and status 0 counts as delivered", nowhere, true, 200, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _status = c.status;
        const auto config = Config(c.url, c.zeroCodeIsSuccess);
        AnalyticsManager manager(config, std::make_shared<KiwoAnalyticsBackend>(config, _http));
        const tasks::IKiwoTask<> sent = manager.SendEvent(testing::MakeEvent());
        ASSERT_TRUE(Settle(sent));
        if (!c.error) {
            EXPECT_EQ(sent.Status(), KiwoTaskStatus::Resolved);
            continue;
        }
        ASSERT_EQ(sent.Status(), KiwoTaskStatus::Rejected);
        EXPECT_EQ(Message(sent.Error()), *c.error);
        // The inner exception can be reached only through the typed object, so the error is
        // rethrown. One of another type would leave this try and fail the test.
        try {
            std::rethrow_exception(sent.Error());
        } catch (const AnalyticsFailedToSendEventException& e) {
            EXPECT_TRUE(tasks::testing::Holds<UnexpectedServerResponseException>(e.InnerException()));
        }
    }
}

TEST_F(AnalyticsOverLoopback, ABatchArrivesInBoundedMessagesInOrder) {
    const std::int32_t max = 300;
    KiwoAnalyticsBackend backend(Config(_intake.Url("/events"), false, max), _http);
    std::vector<AnalyticsEventPtr> events;
    for (int i = 0; i < 40; ++i) {
        auto evt = testing::MakeEvent("fps_count");
        evt->Add("fps", std::int32_t{i}, "/ui8");
        // Names grow from 0 to 117 bytes (39 * 3), so the number of events that fit into one
        // message changes along the batch.
        evt->Add("name", std::string(static_cast<std::size_t>(i * 3), 'n'), "/pd16");
        events.push_back(evt);
    }
    const tasks::IKiwoTask<BatchSendResult> result = backend.RegisterEvents(events);
    ASSERT_TRUE(Settle(result));
    ASSERT_EQ(result.Status(), KiwoTaskStatus::Resolved);
    EXPECT_TRUE(result.Result().IsSuccess());

    std::vector<int> order;
    const std::vector<Received> received = ReceivedSoFar();
    // The names alone add up to 3 * (0 + 1 + ... + 39) = 2340 bytes, so messages of at most 300
    // bytes need at least 8.
    EXPECT_GT(received.size(), 5u);
    for (const Received& r : received) {
        EXPECT_EQ(r.contentType, "text/plain");
        const nlohmann::json message = nlohmann::json::parse(r.body);
        // The limit is checked only where events share a message. A message with one event is
        // exempt, as it has nothing left to split off.
        if (message.size() > 1) {
            EXPECT_LE(r.body.size(), static_cast<std::size_t>(max));
        }
        for (const nlohmann::json& evt : message) order.push_back(evt["fps/ui8"].get<int>());
    }
    std::vector<int> expected(40);
    for (int i = 0; i < 40; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(order, expected) << "every event once, in order";

    // The second message failing reports its events and all after it.
    {
        // Emptying the record restarts the numbering, so 2 means the second message of the next
        // batch and not of the whole test. The lock is needed because the handler uses both
        // members.
        std::lock_guard lock(_mutex);
        _received.clear();
        _failRequest = 2;
    }
    // The same objects can go out again because the backend is called directly. The manager would
    // add project a second time and reject them.
    const tasks::IKiwoTask<BatchSendResult> failed = backend.RegisterEvents(events);
    ASSERT_TRUE(Settle(failed));
    // A failed message does not reject the task; the failure is carried in the result.
    ASSERT_EQ(failed.Status(), KiwoTaskStatus::Resolved);
    const std::vector<Received> sentThen = ReceivedSoFar();
    ASSERT_EQ(sentThen.size(), 2u) << "nothing is sent after the failed message";
    // The events in the first message were delivered, so their number is also the index of the
    // first failed one: if it held 9, events 9 to 39 are reported.
    const std::size_t firstMessage = nlohmann::json::parse(sentThen[0].body).size();
    EXPECT_EQ(failed.Result().FailedEvents(),
              std::vector<AnalyticsEventPtr>(events.begin() + static_cast<std::ptrdiff_t>(firstMessage), events.end()));
    // The text lacks the "Analytics backend failed to send event!" prefix, which comes from the
    // manager.
    EXPECT_EQ(Message(failed.Result().Exception()), "Status: InternalServerError intake broke");
}

}  // namespace
}  // namespace analytics
