/*
 * Checks the argument rules and defaults of AnalyticsConfig, the course of a send through
 * AnalyticsManager, and the backend that writes events to the log. The manager runs over a
 * RecordingBackend, so a test chooses the outcome and sees exactly which events were handed on.
 * SendEvent first adds the required parameters, then runs the common callbacks, then calls the
 * backend. Errors before that call reject the task unchanged, while the backend's own errors
 * arrive wrapped in AnalyticsFailedToSendEventException. No frames are run: results are checked
 * directly after the call, or after the test has completed a pending task by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analytics/AnalyticsConfig.h"
#include "analytics/AnalyticsExceptions.h"
#include "analytics/AnalyticsManager.h"
#include "analytics/DebugLogAnalyticsBackend.h"
#include "analytics/DispatchTestEvent.h"
#include "engine/core/ApplicationInfo.h"
#include "support/ConsoleCapture.h"
#include "tasks/KiwoTaskCompletionSource.h"
#include "tasks/KiwoTasksUtilities.h"
#include "tasks/TaskTestSupport.h"
#include "util/Errors.h"

// The analytics client's settings and its manager, over backends that record what they get.

namespace analytics {
namespace {

using tasks::KiwoTaskStatus;
using tasks::testing::ArgumentErrorInfo;
using tasks::testing::ArgumentErrorOf;
using tasks::testing::Message;
using tasks::testing::Raised;
using testing::DispatchTestEvent;
using testing::MakeEvent;

/// A backend that keeps the events it gets and answers as told: with a pending task the test
/// completes, a rejected one, or by raising.
class RecordingBackend : public IAnalyticsBackend {
public:
    enum class Answer { Resolve, Reject, Raise, Pending };

    // The event is recorded before the answer is chosen, so `events` also holds those whose send
    // is then rejected or raises. An empty `events` therefore proves that the manager never got as
    // far as the backend.
    tasks::IKiwoTask<> RegisterEvent(AnalyticsEventPtr iEvent) override {
        events.push_back(iEvent);
        switch (answer) {
            case Answer::Resolve: return tasks::KiwoTasksUtilities::CompletedTask();
            case Answer::Reject:
                return tasks::KiwoTasksUtilities::GetTaskWithError(std::make_exception_ptr(std::runtime_error("down")));
            case Answer::Raise: throw std::logic_error("broken backend");
            case Answer::Pending: break;
        }
        // The source stays in `pending` after the call returns, because the test completes the
        // task through it later.
        pending.emplace_back();
        return pending.back().Task();
    }

    std::vector<AnalyticsEventPtr> events;
    std::vector<tasks::KiwoTaskCompletionSource<>> pending;
    Answer answer = Answer::Resolve;
};

// The URL only has to satisfy the config's check; nothing connects to it, since RecordingBackend
// sends nothing.
std::shared_ptr<const AnalyticsConfig> Config() {
    return std::make_shared<const AnalyticsConfig>("http://127.0.0.1:1/events", "ZuqOvandrel", "Android", "1.2", false,
                                                   1000);
}

/// Every "key:value:postfix" of an event, in order.
std::vector<std::string> Members(const IAnalyticsEvent& evt) {
    // The parameter's ToString gives "value:postfix", so an empty postfix leaves a colon at the
    // end, as in "v:2:".
    std::vector<std::string> members;
    for (const AnalyticsEventParameter& parameter : evt.EventParameters()) {
        members.push_back(parameter.Key() + ":" + parameter.ToString());
    }
    return members;
}

TEST(AnalyticsConfig, ChecksItsArgumentsInOrder) {
    struct Case {
        const char* name;
        std::string url, project;
        std::int32_t max;
        // The message and the parameter name as the error holds them; the name is empty when the
        // error gives none.
        ArgumentErrorInfo error;
        std::string text;  // the whole message, the parameter's name included when there is one
    };
    // Only the URL's error names its parameter.
    const std::vector<Case> cases{
        {"everything wrong: the project first",
         "",
         "",
         0,
         {"project can not be null or empty!", ""},
         "project can not be null or empty!"},
        {"then the URL",
         "",
         "P",
         0,
         {"endpointUrl can not be null or empty!", "endpointUrl"},
         "endpointUrl can not be null or empty! (Parameter 'endpointUrl')"},
        {"then the length",
         "http://x",
         "P",
         0,
         {"maxBatchMessageLength must be greater than 0", ""},
         "maxBatchMessageLength must be greater than 0"},
        {"a negative length",
         "http://x",
         "P",
         -5,
         {"maxBatchMessageLength must be greater than 0", ""},
         "maxBatchMessageLength must be greater than 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case breaks all three rules and must report the project, the second breaks two
        // and must report the URL, so the list fixes the order of the checks as well as their
        // texts.
        const auto raised = Raised([&] { AnalyticsConfig(c.url, c.project, "E", "1", false, c.max); });
        EXPECT_EQ(ArgumentErrorOf(raised), c.error);
        EXPECT_EQ(Message(raised), c.text);
    }
    // 1 is the smallest length that passes. The flag is true here, unlike in the failing cases, so
    // a config that ignored its argument would show.
    const AnalyticsConfig config("http://x/events", "P", "Canvas", "3.1", true, 1);
    EXPECT_EQ(config.EndpointUrl(), "http://x/events");
    EXPECT_EQ(config.Project(), "P");
    EXPECT_EQ(config.Environment(), "Canvas");
    EXPECT_EQ(config.BuildVersion(), "3.1");
    EXPECT_TRUE(config.ZeroCodeIsSuccess());
    EXPECT_EQ(config.MaxBatchMessageLength(), 1);
}

TEST(AnalyticsConfig, AbsentEnvironmentAndVersionComeFromThePlatform) {
    const AnalyticsConfig config("http://x", "P", std::nullopt, std::nullopt, false, 10);
    // The tests run on desktop Linux.
    ASSERT_EQ(engine::ApplicationInfo::Platform(), "Linux");
    // The environment is not the platform's name itself: "Linux" is reported as "Desktop".
    EXPECT_EQ(config.Environment(), "Desktop");
    EXPECT_EQ(config.BuildVersion(), engine::ApplicationInfo::Version());
    // Present but empty texts are kept as they are.
    const AnalyticsConfig empty("http://x", "P", "", "", false, 10);
    EXPECT_EQ(empty.Environment(), "");
    EXPECT_EQ(empty.BuildVersion(), "");
}

TEST(AnalyticsManager, RefusesAbsentConfigOrBackend) {
    EXPECT_EQ(ArgumentErrorOf(Raised([] { AnalyticsManager(nullptr, std::make_shared<RecordingBackend>()); })).param,
              "config");
    EXPECT_EQ(ArgumentErrorOf(Raised([] { AnalyticsManager(Config(), nullptr); })).param, "backend");
}

TEST(AnalyticsManager, AddsRequiredThenCommonParametersAndHandsTheEventOn) {
    auto backend = std::make_shared<RecordingBackend>();
    AnalyticsManager manager(Config(), backend);
    EXPECT_TRUE(manager.CommonEventParameters().empty());
    // The cast holds only for events that really are DispatchTestEvent objects, which is what
    // these tests send. The callback itself is given the plain interface.
    manager.CommonEventParameters().push_back(
        [](IAnalyticsEvent& evt) { static_cast<DispatchTestEvent&>(evt).Add("uid", std::string("u1"), ""); });
    manager.CommonEventParameters().push_back(
        [](IAnalyticsEvent& evt) { static_cast<DispatchTestEvent&>(evt).Add("visits", std::int32_t{3}, ""); });

    const auto evt = MakeEvent("session_start");
    evt->Add("fps", std::int32_t{60}, "/ui8");
    const tasks::IKiwoTask<> sent = manager.SendEvent(evt);
    EXPECT_EQ(sent.Status(), KiwoTaskStatus::Resolved);
    ASSERT_EQ(backend->events.size(), 1u);
    EXPECT_EQ(backend->events[0], evt) << "the same object reaches the backend";
    // Four groups in a fixed order: type and v from the new event, the caller's own fps, the three
    // required parameters, then the common ones in the order their callbacks were registered.
    EXPECT_EQ(Members(*evt), (std::vector<std::string>{"type:session_start:", "v:2:", "fps:60:/ui8",
                                                       "project:ZuqOvandrel:", "version:1.2:/pd16", "env:Android:/pd32",
                                                       "uid:u1:", "visits:3:"}));
}

TEST(AnalyticsManager, ACallbackThatChangesTheListAffectsOnlyLaterSends) {
    auto backend = std::make_shared<RecordingBackend>();
    AnalyticsManager manager(Config(), backend);
    int added = 0;
    // The only callback adds another while it runs, which moves the list's storage.
    manager.CommonEventParameters().shrink_to_fit();
    // The callback adds one more on each run, so the list grows from 1 to 2 to 3 over two sends.
    // Walking the live vector would leave the loop with invalid iterators and could move the very
    // callback that is running, so a send has to work on the list as it stood at its start.
    manager.CommonEventParameters().push_back([&](IAnalyticsEvent& evt) {
        static_cast<DispatchTestEvent&>(evt).Add("uid", std::string("u1"), "");
        manager.CommonEventParameters().push_back([&added](IAnalyticsEvent& later) {
            static_cast<DispatchTestEvent&>(later).Add("visits", std::int32_t{++added}, "", true);
        });
    });
    const auto first = MakeEvent();
    EXPECT_EQ(manager.SendEvent(first).Status(), KiwoTaskStatus::Resolved);
    EXPECT_EQ(Members(*first).back(), "uid:u1:") << "the callback added during the send waits for the next";
    EXPECT_EQ(added, 0);
    const auto second = MakeEvent();
    EXPECT_EQ(manager.SendEvent(second).Status(), KiwoTaskStatus::Resolved);
    // The second send runs the two callbacks known when it began: uid, then the one that raises
    // `added` to 1. The third, added during this send, does not run, or another entry would
    // follow.
    EXPECT_EQ(Members(*second).back(), "visits:1:");
    EXPECT_EQ(manager.CommonEventParameters().size(), 3u);
    EXPECT_EQ(backend->events.size(), 2u);
}

TEST(AnalyticsManager, ResolvesOnlyWhenTheBackendHasDelivered) {
    auto backend = std::make_shared<RecordingBackend>();
    backend->answer = RecordingBackend::Answer::Pending;
    AnalyticsManager manager(Config(), backend);
    const tasks::IKiwoTask<> sent = manager.SendEvent(MakeEvent());
    EXPECT_EQ(sent.Status(), KiwoTaskStatus::Pending);
    // The manager's task follows within this call; no frame has to run in between.
    backend->pending[0].Resolve();
    EXPECT_EQ(sent.Status(), KiwoTaskStatus::Resolved);
}

TEST(AnalyticsManager, BackendFailuresAreWrappedAndCompletionErrorsAreNot) {
    struct Case {
        const char* name;
        RecordingBackend::Answer answer;
        std::string message;
    };
    // The wrapper's text is a fixed prefix followed by the message of the inner error. Both ways
    // for a backend to fail, a rejected task and an exception thrown from RegisterEvent, end as a
    // rejected task and not as a throw from SendEvent.
    const std::vector<Case> cases{
        {"a rejected task", RecordingBackend::Answer::Reject, "Analytics backend failed to send event! down"},
        {"a backend that raises", RecordingBackend::Answer::Raise,
         "Analytics backend failed to send event! broken backend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto backend = std::make_shared<RecordingBackend>();
        backend->answer = c.answer;
        AnalyticsManager manager(Config(), backend);
        const tasks::IKiwoTask<> sent = manager.SendEvent(MakeEvent());
        ASSERT_EQ(sent.Status(), KiwoTaskStatus::Rejected);
        EXPECT_TRUE(tasks::testing::Holds<AnalyticsFailedToSendEventException>(sent.Error()));
        EXPECT_EQ(Message(sent.Error()), c.message);
        try {
            // Rethrowing is how the wrapper's InnerException is reached from a stored error.
            std::rethrow_exception(sent.Error());
        } catch (const AnalyticsFailedToSendEventException& e) {
            EXPECT_TRUE(e.InnerException());
        }
    }

    // A pending send that fails later is wrapped too.
    auto backend = std::make_shared<RecordingBackend>();
    backend->answer = RecordingBackend::Answer::Pending;
    AnalyticsManager manager(Config(), backend);
    const tasks::IKiwoTask<> late = manager.SendEvent(MakeEvent());
    const auto inner = std::make_exception_ptr(UnexpectedServerResponseException("Status: InternalServerError x"));
    // By now SendEvent has long returned, so the wrapping has to happen in what the manager
    // attached to the backend's task.
    backend->pending[0].SetError(inner);
    ASSERT_EQ(late.Status(), KiwoTaskStatus::Rejected);
    EXPECT_EQ(Message(late.Error()), "Analytics backend failed to send event! Status: InternalServerError x");

    // Errors of the required and common parameters reject as they are, and nothing is sent.
    auto quiet = std::make_shared<RecordingBackend>();
    // `quiet` would resolve whatever it was given, so a rejection here can come only from the
    // callback.
    AnalyticsManager completing(Config(), quiet);
    const auto error = std::make_exception_ptr(std::invalid_argument("bad common parameter"));
    completing.CommonEventParameters().push_back([&](IAnalyticsEvent&) { std::rethrow_exception(error); });
    const tasks::IKiwoTask<> refused = completing.SendEvent(MakeEvent());
    ASSERT_EQ(refused.Status(), KiwoTaskStatus::Rejected);
    EXPECT_EQ(tasks::testing::ErrorObject(refused.Error()), tasks::testing::ErrorObject(error)) << "not wrapped";
    EXPECT_TRUE(quiet->events.empty());
}

TEST(AnalyticsManager, TheSameEventSentTwiceFailsOnItsProject) {
    auto backend = std::make_shared<RecordingBackend>();
    AnalyticsManager manager(Config(), backend);
    const auto evt = MakeEvent();
    EXPECT_EQ(manager.SendEvent(evt).Status(), KiwoTaskStatus::Resolved);
    // The first send left project in the event. Adding it again fails before the backend is
    // called, which is why only one event is recorded. The value in the message ends with a colon
    // because its postfix is empty.
    const tasks::IKiwoTask<> again = manager.SendEvent(evt);
    ASSERT_EQ(again.Status(), KiwoTaskStatus::Rejected);
    EXPECT_TRUE(tasks::testing::Holds<AnalyticsEventParameterAlreadyExistsException>(again.Error()));
    EXPECT_EQ(Message(again.Error()), "Event already has parameter Key:project and value: ZuqOvandrel:");
    EXPECT_EQ(backend->events.size(), 1u);
}

TEST(AnalyticsManager, AnAbsentEventRejects) {
    auto backend = std::make_shared<RecordingBackend>();
    AnalyticsManager manager(Config(), backend);
    // A null event gives a rejected task and no exception, so callers have a single place to look
    // for errors. DebugLogAnalyticsBackend, in the next test, raises directly instead.
    const tasks::IKiwoTask<> sent = manager.SendEvent(nullptr);
    ASSERT_EQ(sent.Status(), KiwoTaskStatus::Rejected);
    EXPECT_EQ(ArgumentErrorOf(sent.Error()).param, "analyticsEvent");
    EXPECT_TRUE(backend->events.empty());
}

TEST(DebugLogAnalyticsBackend, WritesTheEventsTextAsAnInformationLine) {
    // The capture has to exist before the backend writes, or the line would not be among `lines`.
    testsupport::ConsoleCapture console;
    DebugLogAnalyticsBackend backend;
    const auto evt = MakeEvent("fps_count");
    evt->Add("fps", std::int32_t{60}, "/ui8");
    EXPECT_EQ(backend.RegisterEvent(evt).Status(), KiwoTaskStatus::Resolved);
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].type, engine::LogType::Log) << "an information line";
    EXPECT_EQ(console.lines[0].message, evt->ToString());
    EXPECT_EQ(ArgumentErrorOf(Raised([&] { backend.RegisterEvent(nullptr); })).param, "iEvent");
}

}  // namespace
}  // namespace analytics
