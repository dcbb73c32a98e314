#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analytics/AnalyticsConstants.h"
#include "analytics/AnalyticsEndpoints.h"
#include "analytics/DateTimeExtensions.h"
#include "app/Arguments.h"
#include "app/LocalServiceGame.h"
#include "app/Program.h"
#include "composition/DIService.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Clock.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/World.h"
#include "engine/net/WebRequestSystem.h"
#include "engine/storage/PreferenceStore.h"
#include "progression/FPSCounterService.h"
#include "progression/StatService.h"
#include "services/ServicesOptions.h"
#include "services/StatsServer.h"
#include "services/StatsService.h"
#include "services/StatsStore.h"
#include "support/ClosedPort.h"
#include "support/TempFolder.h"

extern char** environ;

namespace app {
namespace {

using namespace std::chrono_literals;
using analytics::DateTimeExtensions;
using engine::ConsoleLog;
using engine::LogType;
using progression::StatService;
// Member order is part of the wire form: keep it as stored.
using json = nlohmann::ordered_json;

/// Unix seconds of `instant`.
std::int64_t Seconds(std::chrono::system_clock::time_point instant) {
    return DateTimeExtensions::ToUnixTimestamp(instant);
}

/// An event as the game describes it: its type, its own members in order, and the two values of
/// the common members that change (the session count at the time of sending, the registration).
struct ExpectedEvent {
    std::string type;
    json own = json::object();
    std::int64_t visits = 0;
};

/// The game run headless in this process, on the simulated clock, with its statistics sent to
/// the local statistics service on loopback and its preferences in a temporary folder.
class StatisticsPath : public LocalServiceGame<services::StatsServer, services::StatsSettings, analytics::AnalyticsEndpoints> {
protected:
    StatisticsPath() : LocalServiceGame("ovandrel-stats-service", "ovandrel-stats-game") {
        _lineSubscription = ConsoleLog::MessageReceived().Subscribe(
            [this](const std::string& message, const std::string&, LogType type) {
                if (type == LogType::Error || type == LogType::Exception) _errors.push_back(message);
            });
    }

    ~StatisticsPath() override {
        ConsoleLog::MessageReceived().Unsubscribe(_lineSubscription);
    }

    /// Starts the game on the store of the temporary folder, its clock at `start`, and loads its
    /// first scene (which creates the statistics); frames wait briefly for the network.
    StatService& Launch(engine::LocalDateTime start = engine::SimulatedClock::DefaultStart()) {
        _program.reset();
        _program.emplace(ParseArguments({"--headless", "--data-dir", _gameData.Path().string()}));
        _program->Engine().Frames().Clock().SetNow(start);
        _launchedAt = start.Utc;
        _program->LoadFirstScene();
        _program->Engine().InputHook().Add([] { engine::WebRequestSystem::Current().Wait(2); });
        composition::DIService* root = _program->RootService();
        if (!root || !root->RootContainer()) throw std::logic_error("the game has no root container");
        _uid = engine::ApplicationInfo::DeviceUniqueIdentifier();
        return root->RootContainer()->Locate<StatService>();
    }

    /// Runs frames until the statistics have no send under way.
    bool RunUntilDelivered(const StatService& stats) {
        return _program->Engine().RunUntil([&] { return stats.EventsSender().InFlight() == 0; }, 5'000);
    }

    /// Runs frames until the engine's game time has reached `seconds`.
    void RunUntilGameTime(double seconds) {
        ASSERT_TRUE(_program->Engine().RunUntil([&] { return _program->Engine().TimeSinceStart() >= seconds; },
                                                static_cast<std::int64_t>(seconds * 60) + 120));
    }

    /// Pauses the application as the window does when it loses the screen, lets `span` of the
    /// device's time pass with the frames still running, and resumes it. Returns when it paused.
    std::chrono::system_clock::time_point PauseFor(std::chrono::seconds span) {
        engine::Engine& engine = _program->Engine();
        const auto pausedAt = engine.Frames().CurrentClock().Now().Utc;
        engine.SetApplicationPaused(true);
        // The device's time moves on (a game in the background draws few frames), then a second
        // of paused frames; game time stands still all along.
        engine.Frames().Clock().Advance(span - 1s);
        engine.RunFrames(60);
        engine.SetApplicationPaused(false);
        return pausedAt;
    }

    /// The stored events, oldest first, each as the JSON object of its members.
    std::vector<json> Stored() {
        services::EventFilter all;
        all.limit = 10'000;
        std::vector<services::StoredEvent> stored = _server->Service().Store().Find(all);
        std::reverse(stored.begin(), stored.end());
        std::vector<json> events;
        for (const services::StoredEvent& event : stored) events.push_back(json::parse(event.parameters));
        return events;
    }

    /// The stored events of `type`, oldest first.
    std::vector<json> Stored(const std::string& type) {
        std::vector<json> events = Stored();
        std::erase_if(events, [&](const json& event) { return event.value("type", "") != type; });
        return events;
    }

    /// The full wire object of `expected` sent by the launch at `registeredAt`: "type", "v", the
    /// event's own members, then the members every event of the game carries, with their kinds.
    json Wire(const ExpectedEvent& expected, std::chrono::system_clock::time_point registeredAt) const {
        json event = json::object();
        event["type"] = expected.type;
        event["v"] = "2";
        for (const auto& [name, value] : expected.own.items()) event[name] = value;
        event["user_status/pd8"] = "online";
        event["project"] = "ZuqOvandrel";
        event["version/pd16"] = std::string(engine::ApplicationInfo::Version());
        event["env/pd32"] = "Desktop";
        event["uid"] = _uid;
        event["advertising_id/s"] = "empty";
        event["payer/pd8"] = "0";
        event["cash_paid/m1"] = "0.0";
        event["regdate"] = std::to_string(Seconds(registeredAt));
        event["visits"] = expected.visits;
        event["last_played_level_name/pd16"] = "0";
        event["last_played_level_id/ui32"] = 0;
        return event;
    }

    /// Expects `stored` to be `expected`, member by member in order, each with its JSON kind.
    void ExpectEvents(const std::vector<json>& stored, const std::vector<ExpectedEvent>& expected,
                      std::chrono::system_clock::time_point registeredAt) const {
        ASSERT_EQ(stored.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].type);
            // The dump shows the order and the kinds (a number 0 is not a string "0").
            EXPECT_EQ(stored[i].dump(), Wire(expected[i], registeredAt).dump());
        }
    }

    std::chrono::system_clock::time_point _launchedAt{};
    std::string _uid;
    std::vector<std::string> _errors;
    ConsoleLog::MessageEvent::SubscriptionId _lineSubscription = 0;
};

TEST_F(StatisticsPath, AFirstLaunchPostsTheEndOfSessionZeroTheStartOfSessionOneAndTheRegistration) {
    StatService& stats = Launch();
    ASSERT_TRUE(RunUntilDelivered(stats));
    const std::int64_t launch = Seconds(_launchedAt);
    EXPECT_EQ(Seconds(stats.RegDate()), launch);
    ExpectEvents(Stored(),
                 {{"session_end", {{"session_id/ui64", 0}, {"session_duration/ui64", 0}}, 0},
                  {"session_start", {{"last_visit/datetime", std::to_string(launch)}, {"session_id/ui64", 1}}, 1},
                  {"registration", json::object(), 1}},
                 _launchedAt);
    EXPECT_EQ(stats.EventsSender().Statistics().Failed, 0u);
    EXPECT_TRUE(_errors.empty()) << _errors.front();

    _program.reset();
    engine::PreferenceStore store(engine::PreferenceStore::FileIn(_gameData.Path()));
    EXPECT_EQ(store.GetString("RegDateKey"), std::to_string(launch));
    EXPECT_EQ(store.GetInt("SessionIdKey"), 1);
    EXPECT_EQ(store.GetString("LastVisitStarted"), std::to_string(launch));
}

TEST_F(StatisticsPath, APauseLongerThanTheSessionGapEndsTheSessionAndTheResumeStartsTheNext) {
    StatService& stats = Launch();
    ASSERT_TRUE(RunUntilDelivered(stats));
    const std::size_t launchEvents = Stored().size();

    // A short pause changes nothing.
    RunUntilGameTime(10);
    PauseFor(30s);
    ASSERT_TRUE(RunUntilDelivered(stats));
    EXPECT_EQ(Stored().size(), launchEvents);
    EXPECT_EQ(stats.Sessions().SessionId(), 1);

    // One of 100 s ends session 1 at the pause, and session 2 starts at the resume.
    RunUntilGameTime(20);
    const auto pausedAt = PauseFor(100s);
    ASSERT_TRUE(RunUntilDelivered(stats));
    const std::vector<json> stored = Stored();
    ASSERT_EQ(stored.size(), launchEvents + 2);
    const std::int64_t duration = std::chrono::floor<std::chrono::seconds>(pausedAt - _launchedAt).count();
    EXPECT_GE(duration, 19 + 30) << "the game time before the pause and the short pause";
    ExpectEvents(
        {stored.end() - 2, stored.end()},
        {{"session_end", {{"session_id/ui64", 1}, {"session_duration/ui64", duration}}, 1},
         {"session_start", {{"last_visit/datetime", std::to_string(Seconds(pausedAt))}, {"session_id/ui64", 2}}, 2}},
        _launchedAt);
    EXPECT_TRUE(_errors.empty()) << _errors.front();
}

TEST_F(StatisticsPath, TheFrameRateArrivesOnceAMinuteOfEngineTime) {
    StatService& stats = Launch();
    ASSERT_TRUE(RunUntilDelivered(stats));

    RunUntilGameTime(59.5);
    ASSERT_TRUE(RunUntilDelivered(stats));
    EXPECT_TRUE(Stored("fps_count").empty()) << "not before a minute";

    RunUntilGameTime(60.5);
    ASSERT_TRUE(RunUntilDelivered(stats));
    std::vector<json> fps = Stored("fps_count");
    ASSERT_EQ(fps.size(), 1u);

    // A pause stops the engine's time, and the minute with it.
    PauseFor(120s);
    RunUntilGameTime(119.5);
    ASSERT_TRUE(RunUntilDelivered(stats));
    EXPECT_EQ(Stored("fps_count").size(), 1u);
    RunUntilGameTime(120.5);
    ASSERT_TRUE(RunUntilDelivered(stats));
    fps = Stored("fps_count");
    ASSERT_EQ(fps.size(), 2u);

    // The counter's frames in its last second (61 on the simulated clock, whose frames are a
    // little shorter than 1/60 s); the pause started session 2 before the second frame rate.
    const auto counters = _program->Engine().GetWorld().FindObjectsOfType<progression::FPSCounterService>();
    ASSERT_EQ(counters.size(), 1u);
    const std::int32_t rate = counters.front()->FPS();
    EXPECT_GE(rate, 60);
    ExpectEvents(fps, {{"fps_count", {{"fps/ui8", rate}}, 1}, {"fps_count", {{"fps/ui8", rate}}, 2}}, _launchedAt);
    EXPECT_TRUE(_errors.empty()) << _errors.front();
}

TEST_F(StatisticsPath, AFailedSendIsDroppedQuietlyAndTheNextMinuteGoesOnceTheServiceIsBack) {
    struct Case {
        const char* name;
        std::optional<services::StatsMode> mode;  // none: no service at all
    };
    const std::vector<Case> cases{
        {"error500", services::StatsMode::Error500},
        {"drop", services::StatsMode::Drop},
        {"status 503", services::StatsMode::Status},
        {"no service", std::nullopt},
    };
    const std::string serviceUrl = _server->BaseUrl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _endpoints.Development = _endpoints.Production =
            c.mode ? serviceUrl : "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort());
        _server->SetMode(c.mode.value_or(services::StatsMode::Normal));
        const std::size_t storedBefore = Stored().size();
        // A first launch each time.
        _program.reset();
        std::filesystem::remove(engine::PreferenceStore::FileIn(_gameData.Path()));
        StatService& stats = Launch();
        ASSERT_TRUE(RunUntilDelivered(stats));
        EXPECT_EQ(stats.EventsSender().Statistics().Sent, 3u);
        EXPECT_EQ(stats.EventsSender().Statistics().Failed, 3u);
        EXPECT_EQ(Stored().size(), storedBefore);

        // The service answers again: the next minute's frame rate is stored, and only it.
        _server->SetMode(services::StatsMode::Normal);
        RunUntilGameTime(60.5);
        ASSERT_TRUE(RunUntilDelivered(stats));
        EXPECT_EQ(stats.EventsSender().Statistics().Sent, 4u) << "nothing sent again";
        const std::vector<json> stored = Stored();
        if (c.mode) {
            ASSERT_EQ(stored.size(), storedBefore + 1);
            EXPECT_EQ(stored.back().value("type", ""), "fps_count");
        } else {
            EXPECT_EQ(stored.size(), storedBefore);
        }
        EXPECT_TRUE(_errors.empty()) << "a failed send logs nothing: " << _errors.front();
    }
}

TEST_F(StatisticsPath, AfterItsLastFrameARunLetsItsSendsFinishButWaitsForASlowServiceOnlySoLong) {
    StatService& stats = Launch();
    // The launch's three events, posted one after the other, without another frame.
    const std::int64_t frames = _program->Engine().Frames().FrameCount();
    EXPECT_EQ(stats.EventsSender().InFlight(), 3u);
    EXPECT_TRUE(_program->FinishWebRequests(10s));
    EXPECT_EQ(_program->Engine().Frames().FrameCount(), frames);
    EXPECT_EQ(stats.EventsSender().InFlight(), 0u);
    EXPECT_EQ(stats.EventsSender().Statistics().Delivered, 3u);
    EXPECT_EQ(Stored().size(), 3u);

    // A service that holds its answer: the wait ends at its bound with the send still under way.
    _server->SetDelay(30s);
    _server->SetMode(services::StatsMode::Slow);
    stats.SendRegistration();
    EXPECT_FALSE(_program->FinishWebRequests(100ms));
    EXPECT_EQ(stats.EventsSender().InFlight(), 1u);
}

TEST_F(StatisticsPath, ASecondLaunchOnTheSameStoreCountsOnWithoutASecondRegistration) {
    StatService& first = Launch();
    ASSERT_TRUE(RunUntilDelivered(first));
    const auto registeredAt = _launchedAt;
    const auto regDate = first.RegDate();
    // The player puts the game away after 20 s and it is closed in the background.
    RunUntilGameTime(20);
    const auto pausedAt = _program->Engine().Frames().CurrentClock().Now().Utc;
    _program->Engine().SetApplicationPaused(true);
    _program->Engine().RunFrames(2);
    const std::size_t firstLaunchEvents = Stored().size();

    StatService& second = Launch(engine::SimulatedClock::DefaultStart() + 1h);
    ASSERT_TRUE(RunUntilDelivered(second));
    EXPECT_EQ(second.RegDate(), regDate);
    EXPECT_FALSE(_program->Preferences().HasKey("LastPaused")) << "the pause is used once";
    EXPECT_EQ(_program->Preferences().GetInt("SessionIdKey"), 2);
    const std::vector<json> stored = Stored();
    ASSERT_EQ(stored.size(), firstLaunchEvents + 2) << "no second registration";
    const std::int64_t duration = std::chrono::floor<std::chrono::seconds>(pausedAt - registeredAt).count();
    ExpectEvents(
        {stored.end() - 2, stored.end()},
        {{"session_end", {{"session_id/ui64", 1}, {"session_duration/ui64", duration}}, 1},
         {"session_start", {{"last_visit/datetime", std::to_string(Seconds(pausedAt))}, {"session_id/ui64", 2}}, 2}},
        registeredAt);
    EXPECT_TRUE(_errors.empty()) << _errors.front();
}

TEST_F(StatisticsPath, ALaunchAfterTheClockWentBackEndsTheLastSessionWithANegativeDurationTheServiceKeeps) {
    StatService& first = Launch();
    ASSERT_TRUE(RunUntilDelivered(first));
    const auto registeredAt = _launchedAt;
    RunUntilGameTime(20);
    const std::size_t firstLaunchEvents = Stored().size();

    // Closed without a pause; the device's clock is set back an hour before the next launch.
    StatService& second = Launch(engine::SimulatedClock::DefaultStart() + -1h);
    ASSERT_TRUE(RunUntilDelivered(second));
    EXPECT_EQ(second.EventsSender().Statistics().Failed, 0u);
    const std::vector<json> stored = Stored();
    ASSERT_EQ(stored.size(), firstLaunchEvents + 2);
    ExpectEvents(
        {stored.end() - 2, stored.end()},
        {{"session_end", {{"session_id/ui64", 1}, {"session_duration/ui64", -3600}}, 1},
         {"session_start", {{"last_visit/datetime", std::to_string(Seconds(_launchedAt))}, {"session_id/ui64", 2}}, 2}},
        registeredAt);
}

TEST_F(StatisticsPath, ALevelsProgressIsStoredWithItsMembers) {
    StatService& stats = Launch();
    ASSERT_TRUE(RunUntilDelivered(stats));
    stats.LastPlayedLevelId = 3;
    stats.SendUserProgression(3, "Level_three", StatService::UserProgressionReason::won, 2, 70, 95);
    ASSERT_TRUE(RunUntilDelivered(stats));
    std::vector<json> stored = Stored("user_progression");
    ASSERT_EQ(stored.size(), 1u);
    json expected = Wire({"user_progression",
                          {{"session_id/ui64", 1},
                           {"last_visit/datetime", std::to_string(Seconds(_launchedAt))},
                           {"reason/td16", "won"},
                           {"total_playing_levels_completed/ui32", 3},
                           {"weight/ui16", 70},
                           {"travel_time/ui32", 95}},
                          1},
                         _launchedAt);
    expected["last_played_level_name/pd16"] = "3";
    expected["last_played_level_id/ui32"] = 3;
    EXPECT_EQ(stored.front().dump(), expected.dump());
}

/// Runs the built program with `arguments` and `variables` added to this process's environment;
/// returns its exit status, with its output in `out` and `err`.
int RunProgramProcess(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& variables, std::string& out, std::string& err) {
    const std::string program = OVANDREL_PROGRAM;
    if (!std::filesystem::exists(program)) throw std::runtime_error(program + " is not built");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string_view text(*variable);
        const bool replaced = std::any_of(variables.begin(), variables.end(), [&](const std::string& mine) {
            return text.substr(0, text.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
        });
        if (!replaced) environment.emplace_back(*variable);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);

    const std::filesystem::path outFile = folder / "stdout.txt", errFile = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) throw std::runtime_error("posix_spawn failed for " + program);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) throw std::runtime_error("waitpid failed");
    const auto read = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    out = read(outFile);
    err = read(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(StatisticsProgram, ADevelopersRunShowsItsSessionAndFrameRateInTheFiguresAndOnTheDashboard) {
    testsupport::TempFolder serviceData("ovandrel-stats-service");
    testsupport::TempFolder gameData("ovandrel-stats-program");
    services::StatsSettings settings;
    settings.dataDir = serviceData.Path();
    services::StatsServer server(settings);
    server.Start();
    ASSERT_TRUE(server.IsRunning());
    // It answers as a distant server would, a little later: the headless frames of the whole
    // run take less time than one answer.
    server.SetDelay(150ms);
    server.SetMode(services::StatsMode::Slow);

    // A little over a minute of the simulated clock's 60 frames a second.
    std::string out, err;
    const int exitCode = RunProgramProcess(
        gameData.Path(), {"--dev", "--headless", "--frames", "3720"},
        {"OVANDREL_DATA_DIR=" + gameData.Path().string(), "OVANDREL_STATS_DEV_ENDPOINT=" + server.BaseUrl()}, out, err);
    ASSERT_EQ(exitCode, 0) << err;
    EXPECT_THAT(err, ::testing::Not(::testing::HasSubstr("[error]")));
    EXPECT_THAT(out, ::testing::HasSubstr("(development build)"));
    EXPECT_THAT(err, ::testing::HasSubstr("Init StatsEventSender"));

    httplib::Client client(server.BaseUrl());
    const httplib::Result figures = client.Get(services::StatsService::StatsPath);
    ASSERT_TRUE(figures);
    ASSERT_EQ(figures->status, 200);
    const nlohmann::json summary = nlohmann::json::parse(figures->body);
    EXPECT_EQ(summary["byType"],
              (nlohmann::json{{"fps_count", 1}, {"registration", 1}, {"session_end", 1}, {"session_start", 1}}))
        << summary.dump();
    ASSERT_EQ(summary["sessions"].size(), 1u) << summary.dump();
    const nlohmann::json& user = summary["sessions"][0];
    EXPECT_EQ(user["sessionStarts"], 1);
    EXPECT_EQ(user["lastSessionId"], 1);
    EXPECT_EQ(user["sessionEnds"], 1);
    EXPECT_EQ(user["totalSessionDuration"], 0);
    EXPECT_EQ(summary["fps"]["count"], 1);
    const nlohmann::json rate = summary["fps"]["p50"];
    ASSERT_TRUE(rate.is_number_integer()) << summary.dump();
    EXPECT_GE(rate.get<int>(), 60);
    EXPECT_LE(rate.get<int>(), 61);

    const httplib::Result page = client.Get("/");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200);
    const std::string& html = page->body;
    const std::string uid = user["uid"].get<std::string>();
    EXPECT_FALSE(uid.empty());
    EXPECT_THAT(html, ::testing::HasSubstr("<tr><td>" + uid + "</td><td>1</td><td>1</td><td>1</td><td>0</td></tr>"))
        << "the session row";
    EXPECT_THAT(html, ::testing::HasSubstr("<svg")) << "the frame-rate chart";
    EXPECT_THAT(html, ::testing::HasSubstr("fps_count"));
    EXPECT_THAT(html, ::testing::HasSubstr("Over all 1: p50 " + std::to_string(rate.get<int>())));
    EXPECT_THAT(html, ::testing::Not(::testing::HasSubstr("No frame rates yet.")));
    server.Stop();
}

TEST(StatisticsPathDefaults, ADevelopmentBuildPostsToTheLocalServicesByDefault) {
    const services::ServicesOptions defaults;
    EXPECT_EQ(analytics::AnalyticsEndpoints::DefaultDevelopment, "http://127.0.0.1:" + std::to_string(defaults.port));
    EXPECT_EQ(analytics::AnalyticsConstants::StatsSendEndpointPath, services::StatsService::EventPath);
}

}  // namespace
}  // namespace app
