/*
 * Sends events through the analytics backend to an HTTP manager that records requests, and checks
 * the text that goes out, how events are grouped into messages and how the server's status comes
 * back through the returned task. Tests build a Client and compare request bodies or packed
 * messages exactly, often with Sized events whose byte length is easy to work out. Requests are
 * answered at once by default. A test that turns answerAtOnce off has to call Answer with the
 * index of a sent request before the flow moves past it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "analytics/AnalyticsConfig.h"
#include "analytics/AnalyticsExceptions.h"
#include "analytics/AnalyticsManager.h"
#include "analytics/DispatchTestEvent.h"
#include "analytics/KiwoAnalyticsBackend.h"
#include "analytics/ValidatedAnalyticsEvent.h"
#include "remotelog/RecordingHttpManager.h"
#include "tasks/TaskTestSupport.h"
#include "util/Errors.h"

// How the backend turns events into messages and requests, over an HTTP manager that records
// the requests and answers them when the test says so.

namespace analytics {
namespace {

using remotelog::testing::RecordingHttpManager;
using tasks::KiwoTaskStatus;
using tasks::testing::ArgumentErrorOf;
using tasks::testing::Message;
using tasks::testing::Raised;
using testing::DispatchTestEvent;

constexpr const char* Url = "http://127.0.0.1:1/events";

// Keeps the backend together with the configuration and recorder it was built from, so a test can
// set the answer status and read the requests. Members are initialised in declaration order, so
// config and http must stay above backend, whose constructor receives both.
struct Client {
    explicit Client(std::int32_t max = 65536, bool zeroCodeIsSuccess = false)
        : config(std::make_shared<const AnalyticsConfig>(Url, "ZuqOvandrel", "Android", "1.2", zeroCodeIsSuccess, max)),
          http(std::make_shared<RecordingHttpManager>()),
          backend(config, http) {}

    std::shared_ptr<const AnalyticsConfig> config;
    std::shared_ptr<RecordingHttpManager> http;
    KiwoAnalyticsBackend backend;
};

/// An event whose JSON is {"a":"<value>"}: 8 bytes plus the value's.
std::shared_ptr<DispatchTestEvent> Sized(const std::string& value) {
    // The one-letter name and empty postfix keep the arithmetic simple: the value "b1" gives
    // {"a":"b1"}, which is 10 bytes.
    auto evt = testing::MakeBareEvent();
    evt->Add("a", value, "");
    return evt;
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

/// Every message of `events` as (text, count).
std::vector<std::pair<std::string, int>> Messages(const KiwoAnalyticsBackend& backend,
                                                  const std::vector<AnalyticsEventPtr>& events) {
    std::vector<std::pair<std::string, int>> messages;
    auto sequence = backend.CreateMessages(events);
    while (auto message = sequence.Next()) messages.emplace_back(Text(message->Data), message->Count);
    return messages;
}

TEST(KiwoAnalyticsBackend, RefusesAbsentArguments) {
    const auto config = std::make_shared<const AnalyticsConfig>(Url, "P", "E", "1", false, 10);
    EXPECT_EQ(
        ArgumentErrorOf(Raised([] { KiwoAnalyticsBackend(nullptr, std::make_shared<RecordingHttpManager>()); })).param,
        "config");
    EXPECT_EQ(ArgumentErrorOf(Raised([&] { KiwoAnalyticsBackend(config, nullptr); })).param, "httpManager");
    Client client;
    // An absent event raises straight from the call instead of giving a rejected task, and no
    // request is made.
    EXPECT_EQ(ArgumentErrorOf(Raised([&] { client.backend.RegisterEvent(nullptr); })).param, "iEvent");
    EXPECT_TRUE(client.http->sent.empty());
}

TEST(KiwoAnalyticsBackend, ASingleEventIsAPostOfAOneElementArray) {
    Client client;
    auto evt = testing::MakeEvent("registration");
    // The manager is bypassed here, so the test fills in the project, environment and version
    // itself. The exact comparison below also fixes the member order: these three come after type
    // and v and before the event's own fps.
    evt->SetRequiredParamerters("ZuqOvandrel", "Android", "1.2");
    evt->Add("fps", std::int32_t{60}, "/ui8");
    const tasks::IKiwoTask<> sent = client.backend.RegisterEvent(evt);
    EXPECT_EQ(sent.Status(), KiwoTaskStatus::Resolved);
    ASSERT_EQ(client.http->sent.size(), 1u);
    const http::HttpRequest& request = *client.http->sent[0].request;
    EXPECT_EQ(request.Method.Method(), "POST");
    EXPECT_EQ(request.RequestUri, Url) << "no query added";
    ASSERT_TRUE(request.Content.has_value());
    EXPECT_EQ(request.Content->Headers().FirstValue("Content-Type"), std::optional<std::string>("text/plain"));
    EXPECT_EQ(
        client.http->Body(),
        R"([{"type":"registration","v":"2","project":"ZuqOvandrel","version/pd16":"1.2","env/pd32":"Android","fps/ui8":60}])");
}

// The first send writes the project, version and environment into the event itself, so the same
// event cannot be sent through the manager again. The second send finds project already there and
// ends as a rejected task before any request is made, which is why the request count stays at 1.
TEST(KiwoAnalyticsBackend, AValidatedEventThroughTheManagerAndTwiceOver) {
    Client client;
    AnalyticsManager manager(client.config, std::make_shared<KiwoAnalyticsBackend>(client.config, client.http));
    const auto evt = std::make_shared<ValidatedAnalyticsEvent>("registration");
    EXPECT_EQ(manager.SendEvent(evt).Status(), KiwoTaskStatus::Resolved);
    ASSERT_EQ(client.http->sent.size(), 1u);
    EXPECT_EQ(client.http->Body(),
              R"([{"type":"registration","v":"2","project":"ZuqOvandrel","version/pd16":"1.2","env/pd32":"Android"}])");

    const tasks::IKiwoTask<> again = manager.SendEvent(evt);
    ASSERT_EQ(again.Status(), KiwoTaskStatus::Rejected);
    EXPECT_TRUE(tasks::testing::Holds<AnalyticsEventParameterAlreadyExistsException>(again.Error())) << "not wrapped";
    EXPECT_EQ(Message(again.Error()), "Event already has parameter Key:project and value: ZuqOvandrel:");
    EXPECT_EQ(client.http->sent.size(), 1u);
}

// Statuses from 200 to 299 count as delivered, with 199 and 300 marking the two edges. Status 0
// counts only when zeroCodeIsSuccess is set, and that flag does not help a 404. The error text
// gives a name where there is one, such as NotFound, and otherwise the number, and it ends in a
// space.
TEST(KiwoAnalyticsBackend, TheStatusDecidesWhetherAMessageWasDelivered) {
    struct Case {
        int status;
        bool zeroCodeIsSuccess;
        const char* error;  // null: delivered
    };
    const std::vector<Case> cases{
        {200, false, nullptr},
        {204, false, nullptr},
        {299, false, nullptr},
        {0, true, nullptr},
        {0, false, "Status: 0 "},
        {199, false, "Status: 199 "},
        {300, false, "Status: MultipleChoices "},
        {404, true, "Status: NotFound "},
        {500, false, "Status: InternalServerError "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Client client(100, c.zeroCodeIsSuccess);
        client.http->status = c.status;
        const tasks::IKiwoTask<> sent = client.backend.RegisterEvent(Sized("x"));
        if (!c.error) {
            EXPECT_EQ(sent.Status(), KiwoTaskStatus::Resolved);
            continue;
        }
        ASSERT_EQ(sent.Status(), KiwoTaskStatus::Rejected);
        EXPECT_TRUE(tasks::testing::Holds<UnexpectedServerResponseException>(sent.Error()));
        EXPECT_EQ(Message(sent.Error()), c.error);
    }
}

// A message costs its two brackets, its events and a comma between neighbours. Two 10-byte events
// need 1 + 10 + 1 + 10 + 1 = 23 bytes, so a maximum of 23 holds both and 22 splits them. An event
// that is too large is sent by itself rather than dropped, so the maximum limits grouping and not
// the size of a single event.
TEST(KiwoAnalyticsBackend, MessagesArePackedUpToTheMaximum) {
    struct Case {
        const char* name;
        std::int32_t max;
        std::vector<std::string> values;
        std::vector<std::pair<std::string, int>> messages;
    };
    const std::vector<Case> cases{
        {"two events of 10 bytes fill 23 bytes, the third goes on",
         23,
         {"b1", "b2", "b3"},
         {{R"([{"a":"b1"},{"a":"b2"}])", 2}, {R"([{"a":"b3"}])", 1}}},
        {"one byte short of two", 22, {"b1", "b2"}, {{R"([{"a":"b1"}])", 1}, {R"([{"a":"b2"}])", 1}}},
        {"an event over the maximum travels alone",
         23,
         {std::string(22, 'x')},
         {{"[{\"a\":\"" + std::string(22, 'x') + "\"}]", 1}}},
        {"and does not take the next one with it",
         23,
         {std::string(22, 'x'), "b2", "b3"},
         {{"[{\"a\":\"" + std::string(22, 'x') + "\"}]", 1}, {R"([{"a":"b2"},{"a":"b3"}])", 2}}},
        {"a small one before a large one",
         23,
         {"b1", std::string(22, 'x')},
         {{R"([{"a":"b1"}])", 1}, {"[{\"a\":\"" + std::string(22, 'x') + "\"}]", 1}}},
        {"everything in one", 65536, {"b1", "b2", "b3"}, {{R"([{"a":"b1"},{"a":"b2"},{"a":"b3"}])", 3}}},
        {"nothing at all", 23, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(c.max);
        std::vector<AnalyticsEventPtr> events;
        for (const std::string& value : c.values) events.push_back(Sized(value));
        const auto messages = Messages(client.backend, events);
        EXPECT_EQ(messages, c.messages);
        // Picks out the lone oversized event: 8 + 22 bytes plus two brackets make 32, above the
        // maximum of 23, and the message is neither cut nor refused.
        if (c.values.size() == 1 && c.values[0].size() == 22) {
            EXPECT_EQ(messages[0].first.size(), 32u);
        }
    }
}

TEST(KiwoAnalyticsBackend, ManyMessagesStayWithinTheMaximumAndKeepTheOrder) {
    for (const std::int32_t max : {23, 40, 100, 257}) {
        SCOPED_TRACE(max);
        Client client(max);
        std::vector<AnalyticsEventPtr> events;
        // Lengths vary so that messages fill unevenly: event 0 takes 9 bytes, while event 13, with
        // six z and two digits, takes 16. At a maximum of 23, events 0 and 1 take 9 + 10 bytes
        // plus three for brackets and comma, 22 in all.
        for (int i = 0; i < 60; ++i)
            events.push_back(Sized(std::string(static_cast<std::size_t>(i % 7), 'z') + std::to_string(i)));
        std::string joined;
        int total = 0;
        for (const auto& [text, count] : Messages(client.backend, events)) {
            // A message holding one event may go over the maximum, so the limit applies only where
            // events share a message.
            if (count > 1) {
                EXPECT_LE(text.size(), static_cast<std::size_t>(max)) << text;
            }
            ASSERT_GE(text.size(), 2u);
            EXPECT_EQ(text.front(), '[');
            EXPECT_EQ(text.back(), ']');
            // With the brackets taken off and commas put between messages, the text must equal all
            // events serialised in turn, so a lost, repeated or swapped event shows up whatever
            // the maximum.
            if (!joined.empty()) joined += ',';
            joined += text.substr(1, text.size() - 2);
            total += count;
        }
        std::string expected;
        for (const AnalyticsEventPtr& evt : events) {
            if (!expected.empty()) expected += ',';
            expected += KiwoAnalyticsBackend::SerializeEvent(evt);
        }
        EXPECT_EQ(joined, expected) << "every event once, in order";
        EXPECT_EQ(total, 60);
    }
}

// Creating the sequence reads no event, and each pull serialises only as far as it must. To close
// the first 23-byte message, b3 has to be serialised and found not to fit. Its text is then
// carried over to the second message instead of being made again, which the read counts show.
TEST(KiwoAnalyticsBackend, MessagesAreBuiltOnlyWhenAskedFor) {
    Client client(23);
    const std::vector<std::shared_ptr<DispatchTestEvent>> events{Sized("b1"), Sized("b2"), Sized("b3"), Sized("b4")};
    const std::vector<AnalyticsEventPtr> shared(events.begin(), events.end());
    auto sequence = client.backend.CreateMessages(shared);
    for (const auto& evt : events) EXPECT_EQ(evt->reads, 0);
    ASSERT_TRUE(sequence.Next());
    // The first message needed the third event to know it was full.
    EXPECT_EQ(events[2]->reads, 1);
    EXPECT_EQ(events[3]->reads, 0);
    const auto second = sequence.Next();
    ASSERT_TRUE(second);
    EXPECT_EQ(Text(second->Data), R"([{"a":"b3"},{"a":"b4"}])");
    EXPECT_EQ(events[2]->reads, 1) << "serialised once";
    EXPECT_FALSE(sequence.Next());
}

TEST(KiwoAnalyticsBackend, ABatchSendsItsMessagesOneAfterAnother) {
    Client client(23);
    client.http->answerAtOnce = false;
    // The flow keeps the events: the caller's list, and the backend, may go before it ends.
    std::optional<KiwoAnalyticsBackend> backend(std::in_place, client.config, client.http);
    const tasks::IKiwoTask<BatchSendResult> result = backend->RegisterEvents({Sized("b1"), Sized("b2"), Sized("b3")});
    backend.reset();
    ASSERT_EQ(client.http->sent.size(), 1u) << "the second message waits for the first";
    EXPECT_EQ(client.http->Body(0), R"([{"a":"b1"},{"a":"b2"}])");
    // Answering continues the flow inside the call, so the next request is already recorded when
    // Answer returns.
    client.http->Answer(0);
    ASSERT_EQ(client.http->sent.size(), 2u);
    EXPECT_EQ(client.http->Body(1), R"([{"a":"b3"}])");
    EXPECT_EQ(result.Status(), KiwoTaskStatus::Pending);
    client.http->Answer(1);
    ASSERT_EQ(result.Status(), KiwoTaskStatus::Resolved);
    EXPECT_TRUE(result.Result().IsSuccess());
    EXPECT_TRUE(result.Result().FailedEvents().empty());
    EXPECT_FALSE(result.Result().Exception());
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(client.http->sent[i].request->Content->Headers().FirstValue("Content-Type"),
                  std::optional<std::string>("text/plain"));
    }
}

// Six 10-byte events make three messages of two. The second one gets a 500, so the failed list
// starts at b3 and runs to b6 in the original order. The failure travels inside a resolved task,
// so a caller has to look at IsSuccess and not just at the task's status.
TEST(KiwoAnalyticsBackend, AFailedMessageReportsItsEventsAndAllAfterIt) {
    Client client(23);
    client.http->answerAtOnce = false;
    const std::vector<std::shared_ptr<DispatchTestEvent>> made{Sized("b1"), Sized("b2"), Sized("b3"),
                                                               Sized("b4"), Sized("b5"), Sized("b6")};
    const std::vector<AnalyticsEventPtr> events(made.begin(), made.end());
    const tasks::IKiwoTask<BatchSendResult> result = client.backend.RegisterEvents(events);
    client.http->Answer(0);
    ASSERT_EQ(client.http->sent.size(), 2u);
    // The recorder takes the status at the moment it answers, so the change affects the second
    // request although it has already been sent.
    client.http->status = 500;
    client.http->Answer(1);
    ASSERT_EQ(result.Status(), KiwoTaskStatus::Resolved) << "a failed batch resolves";
    const BatchSendResult& outcome = result.Result();
    EXPECT_FALSE(outcome.IsSuccess());
    EXPECT_EQ(outcome.FailedEvents(), (std::vector<AnalyticsEventPtr>{events[2], events[3], events[4], events[5]}));
    EXPECT_EQ(Message(outcome.Exception()), "Status: InternalServerError ");
    EXPECT_EQ(client.http->sent.size(), 2u) << "the third message is never sent";
    // The fifth event was serialised to find the second message full; the third message was
    // never built.
    EXPECT_EQ(made[4]->reads, 1);
    EXPECT_EQ(made[5]->reads, 0);

    // An empty batch sends nothing and succeeds.
    const tasks::IKiwoTask<BatchSendResult> empty = client.backend.RegisterEvents({});
    ASSERT_EQ(empty.Status(), KiwoTaskStatus::Resolved);
    EXPECT_TRUE(empty.Result().IsSuccess());
    EXPECT_EQ(client.http->sent.size(), 2u);
}

// A failure to turn events into text is kept apart from a refused delivery: the task itself is
// rejected, and there is no result listing failed events. An absent event inside a batch also ends
// this way, unlike one passed directly to RegisterEvent, which raises.
TEST(KiwoAnalyticsBackend, SerialisationErrorsRejectInsteadOfReporting) {
    // "a/b" with no postfix and "a" with "/b" make the same member name.
    auto clash = testing::MakeBareEvent();
    // Both Add calls are accepted; the shared member name is only noticed when the event is
    // serialised.
    clash->Add("a/b", std::string("1"), "");
    clash->Add("a", std::string("2"), "/b");
    Client client;
    tasks::IKiwoTask<> single;
    EXPECT_FALSE(Raised([&] { single = client.backend.RegisterEvent(clash); })) << "only an absent event raises";
    ASSERT_EQ(single.Status(), KiwoTaskStatus::Rejected);
    EXPECT_EQ(ArgumentErrorOf(single.Error()).param, "evt");
    EXPECT_EQ(Message(single.Error()), "An item with the same key has already been added. Key: a/b (Parameter 'evt')");

    for (const AnalyticsEventPtr& bad : {AnalyticsEventPtr(clash), AnalyticsEventPtr()}) {
        // At the default maximum both events belong to the first message, so the failure comes
        // before b1 can be sent.
        const tasks::IKiwoTask<BatchSendResult> result = client.backend.RegisterEvents({Sized("b1"), bad});
        ASSERT_EQ(result.Status(), KiwoTaskStatus::Rejected);
        EXPECT_EQ(ArgumentErrorOf(result.Error()).param, "evt");
    }
    EXPECT_TRUE(client.http->sent.empty());
}

}  // namespace
}  // namespace analytics
