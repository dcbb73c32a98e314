#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "services/LogService.h"
#include "services/StatsStore.h"
#include "services/TestModeService.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace services {

/// How the statistics service answers the bodies it accepts, so the client's failure paths can
/// be tried.
enum class StatsMode {
    /// Store the events and answer 200.
    Normal,
    /// Answer 500 and store nothing.
    Error500,
    /// Store and answer 200 after a delay (`StatsSettings::delay`).
    Slow,
    /// Close the connection before any status is sent; store nothing.
    Drop,
    /// Answer `StatsSettings::failureStatus` and store nothing.
    Status,
};

/// The name of `mode` as the command line writes it: "normal", "error500", "slow", "drop", "status".
std::string_view StatsModeName(StatsMode mode) noexcept;
/// The mode called `name` (exact, lower case), none for any other text.
std::optional<StatsMode> ParseStatsMode(std::string_view name) noexcept;

/// Where the statistics service keeps its events and how it answers.
struct StatsSettings {
    /// The folder of the statistics store (created when missing).
    std::filesystem::path dataDir = DefaultDataDir();
    /// The largest body taken, in bytes (the client's largest batch message by default); a longer
    /// one gets 413. At most `ServiceHost::MaxRequestBodyBytes`.
    std::size_t maxBodyBytes = 5242880;
    /// The answer mode.
    StatsMode mode = StatsMode::Normal;
    /// The status of the `Status` mode, 300 to 599.
    int failureStatus = 503;
    /// How long the slow mode waits before answering.
    std::chrono::milliseconds delay{5000};
};

/// The statistics service the game posts its events to, and pages to read them:
/// - `POST /event` (the client's path) and `POST /events`: a text/plain body, a JSON array of
///   event objects whose member names are key and postfix (see `ParseStatsBody`). All the events
///   of a body are stored, or none; the answer is 200 with {"accepted":N}. A body that does not
///   match gets 400 naming the first fault, one over the limit 413, other methods 405. The test
///   modes apply to bodies that pass these checks.
/// - `GET /stats?project=&since=`: the figures as JSON (events by type and by UTC day, sessions
///   per user, frame-rate percentiles); `since` in Unix milliseconds; a bad value gets 400.
/// - `GET /` (and `/stats/page`), same filters: an HTML page of the latest events, the sessions
///   and a chart of the latest frame rates, which reloads itself; it links to the log's page.
class StatsService final : public TestModeService<StatsSettings> {
public:
    /// The path the client posts to.
    static constexpr const char* EventPath = "/event";
    /// The same intake under its plural name.
    static constexpr const char* EventsPath = "/events";
    /// The figures as JSON.
    static constexpr const char* StatsPath = "/stats";
    /// The dashboard (also at "/").
    static constexpr const char* PagePath = "/stats/page";
    /// Events listed on the dashboard.
    static constexpr int PageEvents = 50;
    /// Frame rates drawn in the dashboard's chart.
    static constexpr int ChartPoints = 120;

    /// A service with `settings`, its store opened; a bad limit, status or delay raises
    /// `UsageError`, a store that cannot be opened `ServiceError`.
    explicit StatsService(StatsSettings settings);

    /// "stats".
    std::string Name() const override { return "stats"; }
    /// Adds the routes.
    void Register(httplib::Server& server) override;

    /// Sets the status of the `Status` mode; one outside 300 to 599 raises `UsageError`.
    void SetFailureStatus(int status);
    /// The store the events go to.
    StatsStore& Store() noexcept { return *_store; }

private:
    void AnswerIntake(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<StatsStore> _store;
};

}  // namespace services
