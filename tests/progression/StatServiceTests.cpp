/*
 * Runs the statistics service on the engine loop with a simulated clock and reads back the JSON it
 * posts over loopback HTTP. An event leaves the service through its sender and the shared
 * connection while frames run, and lands in Intake, whose handler records it on a server thread.
 * Launch builds a run and Close takes it down; the preference file and the clock reading carry
 * over, so a second Launch acts as the same installation starting again. Tests wait with
 * RunUntilReceived before reading events and run spare frames where nothing more should come.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analytics/DateTimeExtensions.h"
#include "composition/AppLifecycleEvents.h"
#include "composition/CancelationTokensHolder.h"
#include "composition/Container.h"
#include "composition/IAppLifecycleEvents.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/net/WebRequestPump.h"
#include "engine/storage/PreferenceStore.h"
#include "http/HttpContent.h"
#include "http/HttpRequest.h"
#include "http/WebRequestConnection.h"
#include "progression/FPSCounterService.h"
#include "progression/SessionWatcher.h"
#include "progression/StatService.h"
#include "progression/StatsEventSender.h"
#include "remotelog/VantixService.h"
#include "support/ClosedPort.h"
#include "support/ConsoleCapture.h"
#include "support/LoopbackServer.h"
#include "support/TempFolder.h"
#include "tasks/CancellationToken.h"

namespace progression {
namespace {

using namespace std::chrono_literals;
using analytics::DateTimeExtensions;
// Member order is part of the wire form: keep it as it arrived.
using json = nlohmann::ordered_json;

/// The member names of a wire event, in order.
std::vector<std::string> Names(const json& event) {
    // items() follows the order of arrival because json is the ordered type here; the library's
    // plain type would give the names sorted.
    std::vector<std::string> names;
    for (const auto& [name, value] : event.items()) names.push_back(name);
    return names;
}

/// The members every event of the game ends with, after its own ones.
const std::vector<std::string> CommonNames = {"user_status/pd8",
                                              "project",
                                              "version/pd16",
                                              "env/pd32",
                                              "uid",
                                              "advertising_id/s",
                                              "payer/pd8",
                                              "cash_paid/m1",
                                              "regdate",
                                              "visits",
                                              "last_played_level_name/pd16",
                                              "last_played_level_id/ui32"};

/// `own` between "type", "v" and the common members.
std::vector<std::string> WireNames(const std::vector<std::string>& own) {
    // With one own member such as "fps/ui8" the result has 2 + 1 + 12 = 15 names. An empty list
    // describes an event with no members of its own.
    std::vector<std::string> names{"type", "v"};
    names.insert(names.end(), own.begin(), own.end());
    names.insert(names.end(), CommonNames.begin(), CommonNames.end());
    return names;
}

/// A statistics intake on loopback that records every body it receives (as JSON arrays) and
/// answers with `status`, or holds its answers while `hold` is set.
struct Intake {
    testsupport::LoopbackServer server;
    // Guards the recorded posts and the hold flag, which the server's threads and the test both
    // use.
    std::mutex mutex;
    // Signalled when hold is cleared, to wake the handlers that keep their answers back.
    std::condition_variable changed;
    std::vector<std::string> bodies;
    // Runs parallel to bodies, with one entry for each post.
    std::vector<std::string> contentTypes;
    bool hold = false;
    int status = 200;

    bool Start() {
        // An idle kept-alive connection occupies a server thread until it times out, so the
        // timeout is cut to one second.
        server.Server().set_keep_alive_timeout(1);
        server.Server().Post("/event", [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock lock(mutex);
            // Recorded before the wait below, so a post counts as received even while its answer
            // is held.
            bodies.push_back(request.body);
            contentTypes.push_back(request.get_header_value("Content-Type"));
            // Waiting gives up the mutex, so the test can still read the records and call Release.
            // The limit of 10 s keeps a forgotten hold from blocking the thread for good.
            changed.wait_for(lock, 10s, [this] { return !hold; });
            response.status = status;
        });
        return server.Start();
    }
    void Hold() {
        std::lock_guard lock(mutex);
        hold = true;
    }
    void Release() {
        {
            // The inner block ends the lock before the notification, so a woken handler need not
            // wait for the mutex again.
            std::lock_guard lock(mutex);
            hold = false;
        }
        changed.notify_all();
    }
    // Counts requests, whatever number of events their bodies carry; a retry would show up here.
    std::size_t Posts() {
        std::lock_guard lock(mutex);
        return bodies.size();
    }
    /// Every event received so far, in order.
    std::vector<json> Events() {
        std::lock_guard lock(mutex);
        std::vector<json> events;
        for (const std::string& body : bodies) {
            // Parsing throws on a body that is not valid JSON, which fails the test that asked.
            const json message = json::parse(body);
            for (const json& event : message) events.push_back(event);
        }
        return events;
    }
};

/// The game's statistics on the real engine loop with its simulated clock (50 frames a second
/// unless a test says otherwise), a preference store in a temporary folder and a statistics
/// intake on loopback; the root container holds what the service looks up, as the application's
/// does. A launch builds the service; `Close` ends the run (global token, container, store).
class StatServiceTest : public ::testing::Test {
protected:
    // The intake has to listen before Launch asks it for its URL, and the data folder has to be
    // set before the service runs.
    void SetUp() override {
        ASSERT_TRUE(_intake.Start());
        engine::ApplicationInfo::SetDataFolder(_data.Path());
    }

    // The run ends first, so no client is left when the server stops. Release must come before
    // Stop, or a held handler could keep its thread busy for up to 10 s. The data folder is a
    // static setting, so it is reset for tests that follow.
    void TearDown() override {
        Close();
        _intake.Release();
        _intake.server.Stop();
        engine::ApplicationInfo::SetDataFolder({});
    }

    /// Opens the store, starts the engine and builds the service for a run of `version`.
    StatService& Launch(const std::string& version = "1.0.0", engine::Duration frameTime = 20ms) {
        // A second Launch in a test is a relaunch: the old run must be gone before the same
        // preference file is opened again.
        Close();
        _store.emplace(engine::PreferenceStore::FileIn(_data.Path()));
        _storeScope.emplace(*_store);
        _engine.emplace(engine::EngineOptions{.FrameTime = frameTime});
        // A new engine begins at the default start time. Putting back the reading saved by Close
        // lets time run on from one launch to the next.
        if (_clockAt) _engine->Frames().Clock().SetNow(*_clockAt);
        _webRequests.emplace(*_engine);
        // Simulated frames take hardly any real time, while the posts use real sockets. Waiting on
        // the web requests in every frame gives the answers a chance to arrive before a frame
        // limit runs out.
        _engine->InputHook().Add([this] { _webRequests->System().Wait(2); });
        _global.emplace();
        engine::GameObject& root = _engine->GetWorld().CreateObject("DIService");
        _lifecycle = &root.AddComponent<composition::AppLifecycleEvents>();
        _counter = &_engine->GetWorld().CreateObject("FPS_Counter").AddComponent<FPSCounterService>();
        _container = std::make_unique<composition::Container>();
        // The lifecycle events and the frame counter are exported by reference because their game
        // objects own them; the other instances are handed over to the container.
        _container->Configure([&](composition::RegistrationBlock& block) {
            block.ExportInstance<composition::CancelationTokensHolder>(
                std::make_unique<composition::CancelationTokensHolder>(_global->Token()));
            block.ExportInstance<composition::IAppLifecycleEvents>(*_lifecycle);
            block.ExportInstance<engine::ApplicationUpdatedService>(
                std::make_unique<engine::ApplicationUpdatedService>(version));
            block.ExportInstance<FPSCounterService>(*_counter);
            // The remote log is pointed at a closed port and has its own connection, so its
            // requests reach neither the intake nor the request count of _connection.
            block.ExportInstance<remotelog::VantixService>(std::make_unique<remotelog::VantixService>(
                "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort()) + "/addlog",
                std::make_shared<http::WebRequestConnection>()));
        });
        // Kept by the fixture as well as the service, so a test can count the requests and add one
        // of its own.
        _connection = std::make_shared<http::WebRequestConnection>();
        _service = std::make_unique<StatService>(*_container, _intake.server.Url("/event"), _connection);
        return *_service;
    }

    /// Ends the run: the global token, the service with the container, the engine, the store.
    void Close() {
        // Read before the engine goes, for the next Launch.
        if (_engine) _clockAt = _engine->Frames().Clock().Now();
        // Cancelling comes first so that waiting work can end while the objects it uses still
        // exist. The rest goes in reverse order of building: the service before the container it
        // was built on, the engine after the web requests, the store last. Each step accepts a
        // member that is not set, so Close may run before the first Launch or twice.
        if (_global) _global->Cancel();
        _service.reset();
        _container.reset();
        _connection.reset();
        _webRequests.reset();
        _engine.reset();
        _storeScope.reset();
        _store.reset();
    }

    /// Runs frames until `count` events arrived and no send is under way.
    bool RunUntilReceived(std::size_t count) {
        // Both conditions are needed: the intake records a body before the sender has seen the
        // answer, so an event can be there while its send still counts as in flight. Returns false
        // after 3000 frames, which are 60 s of game time at 20 ms a frame.
        return _engine->RunUntil(
            [&] { return _intake.Events().size() >= count && _service->EventsSender().InFlight() == 0; }, 3'000);
    }

    /// Moves the engine's clock (wall clock and monotonic time) without running frames.
    void Advance(engine::Duration span) { _engine->Frames().Clock().Advance(span); }
    DateTimeExtensions::Instant Now() { return _engine->Frames().Clock().Now().Utc; }
    // The wire and the preference store both carry dates as Unix time in text form, so one helper
    // serves both comparisons.
    static std::string UnixText(DateTimeExtensions::Instant at) {
        return std::to_string(DateTimeExtensions::ToUnixTimestamp(at));
    }

    // Declared first and so destroyed last, which keeps the capture in place while the other
    // members go.
    testsupport::ConsoleCapture _log;
    testsupport::TempFolder _data{"ovandrel-stats"};
    Intake _intake;
    // Empty until a run has been closed, so the first launch of a test begins at the clock's
    // default start.
    std::optional<engine::LocalDateTime> _clockAt;
    std::optional<engine::PreferenceStore> _store;
    std::optional<engine::PreferenceStore::Scope> _storeScope;
    std::optional<engine::Engine> _engine;
    std::optional<engine::WebRequestPump> _webRequests;
    std::optional<tasks::CancellationTokenSource> _global;
    // This pointer and the counter's refer to components owned by the engine's world; they dangle
    // after Close until the next Launch sets them.
    composition::AppLifecycleEvents* _lifecycle = nullptr;
    FPSCounterService* _counter = nullptr;
    std::unique_ptr<composition::Container> _container;
    std::shared_ptr<http::WebRequestConnection> _connection;
    std::unique_ptr<StatService> _service;
};

TEST_F(StatServiceTest, TheFirstLaunchPostsTheSessionEventsAndTheRegistrationWithEveryCommonParameter) {
    // Holds as the launch time because no frame runs and no clock moves before the service is
    // built.
    const DateTimeExtensions::Instant launched = engine::SimulatedClock::DefaultStart().Utc;
    StatService& service = Launch();
    ASSERT_TRUE(RunUntilReceived(3));

    std::vector<json> events = _intake.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(Names(events[0]), WireNames({"session_id/ui64", "session_duration/ui64"}));
    EXPECT_EQ(Names(events[1]), WireNames({"last_visit/datetime", "session_id/ui64"}));
    // Registration adds nothing of its own to the common members.
    EXPECT_EQ(Names(events[2]), WireNames({}));

    EXPECT_EQ(events[0]["type"], "session_end");
    // A first launch has no earlier session to close, so the closing event carries number 0 and no
    // duration.
    EXPECT_EQ(events[0]["session_id/ui64"], 0);
    EXPECT_EQ(events[0]["session_duration/ui64"], 0);
    EXPECT_EQ(events[1]["type"], "session_start");
    EXPECT_EQ(events[1]["last_visit/datetime"], UnixText(launched));
    EXPECT_EQ(events[1]["session_id/ui64"], 1);
    EXPECT_EQ(events[2]["type"], "registration");

    // The closing event still belongs to the time before the first visit; the other two already
    // count it.
    const std::vector<int> visits{0, 1, 1};
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        json& event = events[i];
        EXPECT_EQ(event["v"], "2");
        EXPECT_EQ(event["user_status/pd8"], "online");
        EXPECT_EQ(event["project"], "ZuqOvandrel");
        // This is the application's own version. The one given to Launch goes to the update
        // service instead.
        EXPECT_EQ(event["version/pd16"], std::string(engine::ApplicationInfo::Version()));
        EXPECT_TRUE(event["env/pd32"].is_string());
        EXPECT_EQ(event["uid"], engine::ApplicationInfo::DeviceUniqueIdentifier());
        EXPECT_EQ(event["advertising_id/s"], "empty");
        EXPECT_EQ(event["payer/pd8"], "0");
        EXPECT_EQ(event["cash_paid/m1"], "0.0");
        EXPECT_EQ(event["regdate"], UnixText(launched));
        EXPECT_EQ(event["visits"], visits[i]);
        EXPECT_EQ(event["last_played_level_name/pd16"], "0");
        EXPECT_EQ(event["last_played_level_id/ui32"], 0);
    }
    {
        // The server's thread writes this vector, and direct access does not take the lock that
        // Events takes.
        std::lock_guard lock(_intake.mutex);
        for (const std::string& type : _intake.contentTypes) EXPECT_EQ(type, "text/plain");
    }
    EXPECT_EQ(service.RegDate(), launched);
    EXPECT_EQ(_store->GetString(std::string(StatService::RegDateKey)), UnixText(launched));
    EXPECT_EQ(_store->GetInt(std::string(SessionWatcher::SessionIdKey)), 1);
    EXPECT_EQ(_log.Count("Init StatsEventSender"), 1);
    EXPECT_TRUE(_log.Of(engine::LogType::Error).empty());
}

TEST_F(StatServiceTest, LaterLaunchesCountOnWithoutARegistrationAndAnUpdateRestartsTheCount) {
    const DateTimeExtensions::Instant registered = engine::SimulatedClock::DefaultStart().Utc;
    Launch();
    ASSERT_TRUE(RunUntilReceived(3));
    _engine->SetApplicationPaused(true);  // the pause the platform reports before the game ends
    const DateTimeExtensions::Instant paused = Now();
    // Time between the pause and the next launch, which must not be added to the session's length.
    Advance(1h);

    Launch();
    ASSERT_TRUE(RunUntilReceived(5));
    std::vector<json> events = _intake.Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3]["type"], "session_end");
    EXPECT_EQ(events[3]["session_id/ui64"], 1);
    // The session runs from the launch to the pause; the hour after it is left out.
    EXPECT_EQ(events[3]["session_duration/ui64"],
              DateTimeExtensions::ToUnixTimestamp(paused) - DateTimeExtensions::ToUnixTimestamp(registered));
    // The closing event reports the visit it ends, so the count rises with the session_start that
    // follows.
    EXPECT_EQ(events[3]["visits"], 1);
    EXPECT_EQ(events[4]["type"], "session_start");
    EXPECT_EQ(events[4]["session_id/ui64"], 2);
    EXPECT_EQ(events[4]["last_visit/datetime"], UnixText(paused));
    EXPECT_EQ(events[4]["visits"], 2);
    EXPECT_EQ(events[4]["regdate"], UnixText(registered)) << "the first launch's date, read back";
    // The saved pause is used up by the launch that reports it.
    EXPECT_FALSE(_store->HasKey(SessionWatcher::LastPausedKey));

    // Another version starts the session numbers over: the closing event is back at session 0 with
    // no duration, and the new session is 1. The registration date survives.
    Launch("1.1.0");
    ASSERT_TRUE(RunUntilReceived(7));
    events = _intake.Events();
    ASSERT_EQ(events.size(), 7u) << "no registration after an update";
    EXPECT_EQ(events[5]["session_id/ui64"], 0);
    EXPECT_EQ(events[5]["session_duration/ui64"], 0);
    EXPECT_EQ(events[6]["session_id/ui64"], 1);
    EXPECT_EQ(events[6]["regdate"], UnixText(registered));
}

TEST_F(StatServiceTest, ADamagedRegistrationDateIsReportedOnceAndReplacedWithoutASecondRegistration) {
    {
        // The block closes this store before Launch opens the same file.
        engine::PreferenceStore store(engine::PreferenceStore::FileIn(_data.Path()));
        store.SetString(std::string(StatService::RegDateKey), "12:00 yesterday");
    }
    StatService& service = Launch();
    ASSERT_TRUE(RunUntilReceived(2));
    // Gives an unwanted registration 20 frames to arrive before the count is checked.
    _engine->RunFrames(20);
    std::vector<json> events = _intake.Events();
    ASSERT_EQ(events.size(), 2u) << "the player registered before";
    EXPECT_EQ(events[0]["type"], "session_end");
    EXPECT_EQ(events[1]["type"], "session_start");
    EXPECT_EQ(events[1]["regdate"], UnixText(service.RegDate()));
    // The readable date replaces the damaged text, so the next launch can read it back.
    EXPECT_EQ(_store->GetString(std::string(StatService::RegDateKey)), UnixText(service.RegDate()));
    const std::vector<std::string> errors = _log.Of(engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"RegDateKey\""), std::string::npos) << errors[0];
}

TEST_F(StatServiceTest, OnlyAPauseOfMoreThanNinetySecondsEndsTheSessionAtTheResume) {
    Launch();
    ASSERT_TRUE(RunUntilReceived(3));
    const DateTimeExtensions::Instant started = Now();

    _engine->SetApplicationPaused(true);
    // Moves the clock without frames, so the pause lasts exactly 90 s, which is the limit and not
    // yet over it.
    Advance(90s);
    _engine->SetApplicationPaused(false);
    _engine->RunFrames(20);
    EXPECT_EQ(_intake.Events().size(), 3u) << "90 s is no new session";

    _engine->SetApplicationPaused(true);
    const DateTimeExtensions::Instant paused = Now();
    Advance(91s);
    _engine->SetApplicationPaused(false);
    ASSERT_TRUE(RunUntilReceived(5));
    std::vector<json> events = _intake.Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3]["type"], "session_end");
    EXPECT_EQ(events[3]["session_id/ui64"], 1);
    // The short pause stays part of the session: from started to the second pause it is 90 s and
    // 20 frames of 20 ms, or 90.4 s. The 91 s of the long pause are not counted.
    EXPECT_EQ(events[3]["session_duration/ui64"],
              DateTimeExtensions::ToUnixTimestamp(paused) - DateTimeExtensions::ToUnixTimestamp(started));
    EXPECT_EQ(events[4]["type"], "session_start");
    EXPECT_EQ(events[4]["session_id/ui64"], 2);
    // The last visit is the moment the player left, not the moment of the return.
    EXPECT_EQ(events[4]["last_visit/datetime"], UnixText(paused));
    EXPECT_EQ(events[4]["visits"], 2);
}

TEST_F(StatServiceTest, TheFrameRateGoesOnceAMinuteOfGameTimeUntilTheGlobalTokenEndsIt) {
    Launch();
    ASSERT_TRUE(RunUntilReceived(3));
    const auto fpsEvents = [&] {
        std::vector<json> found;
        for (const json& event : _intake.Events()) {
            if (event.at("type") == "fps_count") found.push_back(event);
        }
        return found;
    };

    // 50 frames a second for 59 s, just short of the minute.
    _engine->RunFrames(50 * 59);
    EXPECT_TRUE(fpsEvents().empty());
    // Paused game time does not count towards the minute.
    _engine->SetApplicationPaused(true);
    // Five more seconds would make 64 if paused time counted, and an event would show up.
    _engine->RunFrames(50 * 5);
    _engine->SetApplicationPaused(false);
    EXPECT_TRUE(fpsEvents().empty());
    // Three seconds of frames are enough to complete the minute and let the post arrive.
    ASSERT_TRUE(_engine->RunUntil([&] { return fpsEvents().size() == 1; }, 50 * 3));
    std::vector<json> sent = fpsEvents();
    EXPECT_EQ(Names(sent[0]), WireNames({"fps/ui8"}));
    // One frame takes 20 ms, and 1000 / 20 = 50.
    EXPECT_EQ(sent[0]["fps/ui8"], 50);
    EXPECT_EQ(sent[0]["visits"], 1);

    ASSERT_TRUE(_engine->RunUntil([&] { return fpsEvents().size() == 2; }, 50 * 61));
    EXPECT_EQ(fpsEvents()[1]["fps/ui8"], 50);

    _global->Cancel();
    // 130 s is room for two more reports, so an unchanged count shows that the loop has ended.
    _engine->RunFrames(50 * 130);
    EXPECT_EQ(fpsEvents().size(), 2u);
    EXPECT_TRUE(_log.Of(engine::LogType::Error).empty()) << "the cancellation stays silent";
    EXPECT_TRUE(_log.Of(engine::LogType::Exception).empty());
}

TEST_F(StatServiceTest, AFrameRateAboveTheByteEndsFrameRateReportingAfterOneError) {
    Launch("1.0.0", 3'333'333ns);  // about 300 frames a second
    ASSERT_TRUE(RunUntilReceived(3));
    // One second past the minute, so the first report has been tried.
    _engine->RunFrames(300 * 61);
    // Makes sure the rate is really past 255, the largest value of the 8-bit parameter.
    ASSERT_GT(_counter->FPS(), 255);
    const std::vector<std::string> errors = _log.Of(engine::LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "Value " + std::to_string(_counter->FPS()) + " not unsigned int 8. Event:fps_count parameter:fps");

    // Two more minutes would bring two more errors if the loop still ran.
    _engine->RunFrames(300 * 125);
    EXPECT_EQ(_log.Of(engine::LogType::Error).size(), 1u);
    EXPECT_EQ(_intake.Events().size(), 3u);
}

TEST_F(StatServiceTest, ANegativeLastPlayedLevelDropsTheEventAndTheNextOneGoes) {
    StatService& service = Launch();
    ASSERT_TRUE(RunUntilReceived(3));

    // The wire type of the level id is unsigned, so building the event fails. The caller sees no
    // exception; the failure shows in the sender's statistics, and the send must not stay counted
    // as in flight.
    service.LastPlayedLevelId = -1;
    service.SendRegistration();
    _engine->RunFrames(10);
    EXPECT_EQ(_intake.Events().size(), 3u);
    EXPECT_EQ(service.EventsSender().Statistics().Failed, 1u);
    EXPECT_EQ(service.EventsSender().InFlight(), 0u);

    service.LastPlayedLevelId = 7;
    service.SendRegistration();
    ASSERT_TRUE(RunUntilReceived(4));
    json last = _intake.Events().back();
    // The level name on the wire is the id in text form.
    EXPECT_EQ(last["last_played_level_name/pd16"], "7");
    EXPECT_EQ(last["last_played_level_id/ui32"], 7);
}

TEST_F(StatServiceTest, UserProgressionCarriesItsParametersAndRefusesValuesOutOfRange) {
    StatService& service = Launch();
    ASSERT_TRUE(RunUntilReceived(3));
    // Drops the start-up messages, so the comparison below sees just the line written by the
    // progression call.
    _log.lines.clear();

    // 65535 is the largest weight that fits 16 bits.
    service.SendUserProgression(4, "Level_two", StatService::UserProgressionReason::won, 2, 65535, 95);
    ASSERT_TRUE(RunUntilReceived(4));
    EXPECT_EQ(_log.Of(engine::LogType::Log), std::vector<std::string>{"won playingLevelId: 4 name Level_two"});
    json event = _intake.Events().back();
    EXPECT_EQ(Names(event), WireNames({"session_id/ui64", "last_visit/datetime", "reason/td16",
                                       "total_playing_levels_completed/ui32", "weight/ui16", "travel_time/ui32"}));
    EXPECT_EQ(event["type"], "user_progression");
    EXPECT_EQ(event["session_id/ui64"], 1);
    EXPECT_EQ(event["last_visit/datetime"], UnixText(service.Sessions().LastVisit()));
    EXPECT_EQ(event["reason/td16"], "won");
    // The call passed 2, and the win being reported makes it 3.
    EXPECT_EQ(event["total_playing_levels_completed/ui32"], 3);
    EXPECT_EQ(event["weight/ui16"], 65535);
    EXPECT_EQ(event["travel_time/ui32"], 95);

    // 65536 is one more than 16 bits hold. Unlike a bad last played level, a bad argument here
    // throws to the caller.
    EXPECT_ANY_THROW(
        service.SendUserProgression(4, "Level_two", StatService::UserProgressionReason::lost, 2, 65536, 1));
    // 4294967296 is 2 to the power of 32, one more than the 32-bit travel time holds.
    EXPECT_ANY_THROW(
        service.SendUserProgression(4, "Level_two", StatService::UserProgressionReason::restart, 2, 1, 4294967296));
    _engine->RunFrames(10);
    EXPECT_EQ(_intake.Events().size(), 4u);
}

TEST_F(StatServiceTest, SendsUnderWayAreBoundedAndAFailedSendIsDroppedWithoutARetry) {
    StatService& service = Launch();
    ASSERT_TRUE(RunUntilReceived(3));
    const StatsEventSender& sender = service.EventsSender();

    // A server that does not answer: the frames go on, and at most MaxInFlight sends wait.
    _intake.Hold();
    // Three calls more than the limit. No frame runs before the checks, so no send can finish and
    // free a place; the last three are dropped at once instead of queued.
    for (std::size_t i = 0; i < StatsEventSender::MaxInFlight + 3; ++i) service.SendRegistration();
    EXPECT_EQ(sender.InFlight(), StatsEventSender::MaxInFlight);
    EXPECT_EQ(sender.Statistics().Dropped, 3u);
    _engine->RunFrames(5);
    _intake.Release();
    // The three events of the launch and the sends that found a place; the dropped ones do not
    // come back.
    ASSERT_TRUE(RunUntilReceived(3 + StatsEventSender::MaxInFlight));
    EXPECT_EQ(_intake.Events().size(), 3 + StatsEventSender::MaxInFlight);

    // A failing server: the event is lost once, not retried, and the next one goes.
    _intake.status = 500;
    service.SendRegistration();
    ASSERT_TRUE(_engine->RunUntil([&] { return sender.InFlight() == 0; }, 3'000));
    EXPECT_EQ(sender.Statistics().Failed, 1u);
    _engine->RunFrames(50);
    // Three at launch, MaxInFlight after the hold and the one answered with 500. A retry within
    // the 50 frames would make it one more.
    EXPECT_EQ(_intake.Posts(), 4 + StatsEventSender::MaxInFlight);
    _intake.status = 200;
    service.SendRegistration();
    ASSERT_TRUE(RunUntilReceived(5 + StatsEventSender::MaxInFlight));
    // Neither dropped nor failed sends are written to the log as errors.
    EXPECT_TRUE(_log.Of(engine::LogType::Error).empty());
}

TEST_F(StatServiceTest, TheServiceGoesWithItsSendsAndItsMinuteLoopInFlight) {
    StatService& service = Launch();
    ASSERT_TRUE(RunUntilReceived(3));
    _intake.Hold();
    // Sends are posted one at a time, so the held answer to the first keeps the other two from
    // reaching the connection.
    for (int i = 0; i < 3; ++i) service.SendRegistration();
    _engine->RunFrames(50 * 30);  // the minute loop waits half way
    ASSERT_EQ(service.EventsSender().InFlight(), 3u) << "one posted, two waiting for their turn";
    ASSERT_EQ(_connection->ExecutingCount(), 1u);

    // Another user of the same connection, whose request the service must leave alone.
    auto other = std::make_shared<http::HttpRequest>(http::HttpMethod::Post(), _intake.server.Url("/event"));
    other->Content = http::HttpContent::FromText("[]");
    const auto otherResponse = _connection->RegisterRequest(other, {});
    ASSERT_EQ(_connection->ExecutingCount(), 2u);

    // Destroys the service while a post, two waiting sends and the minute loop are pending. The
    // global token is not cancelled, so the service has to stop them itself.
    _service.reset();  // the global token is still up
    EXPECT_EQ(_connection->ExecutingCount(), 1u) << "its send is cancelled, the other request goes on";
    EXPECT_EQ(otherResponse.Status(), tasks::KiwoTaskStatus::Pending);
    // A handler still subscribed would be called here on the destroyed service.
    _lifecycle->OnApplicationPause(true);  // the lifecycle events outlive it
    _lifecycle->OnApplicationPause(false);
    _intake.Release();
    // The foreign request must get its normal answer once the hold is lifted.
    ASSERT_TRUE(_engine->RunUntil([&] { return otherResponse.Status() != tasks::KiwoTaskStatus::Pending; }, 3'000));
    EXPECT_EQ(otherResponse.Result()->StatusCode, 200);
    // If the loop had outlived the service, it would wake in these frames and use an object that
    // is gone.
    _engine->RunFrames(50 * 61);  // past the minute the loop waited for
    EXPECT_TRUE(_log.Of(engine::LogType::Error).empty());
    EXPECT_TRUE(_log.Of(engine::LogType::Exception).empty());
}

}  // namespace
}  // namespace progression
