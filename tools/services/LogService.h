#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/LogStore.h"
#include "services/TestModeService.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace services {

/// How the log service answers the messages it accepts, so the client's failure paths can be tried.
enum class LogMode {
    /// Store the message and answer 200.
    Normal,
    /// Answer 500 and store nothing.
    Error500,
    /// Store and answer 200 after a delay (`LogSettings::delay`).
    Slow,
    /// Announce an answer, send part of it and close the connection; store nothing.
    Drop,
};

/// The name of `mode` as the command line writes it: "normal", "error500", "slow", "drop".
std::string_view LogModeName(LogMode mode) noexcept;
/// The mode called `name` (exact, lower case), none for any other text.
std::optional<LogMode> ParseLogMode(std::string_view name) noexcept;

/// The data folder used when none is given: `$XDG_DATA_HOME/ovandrel-services`, else
/// `$HOME/.local/share/ovandrel-services`, else `ovandrel-services-data` in the current folder.
std::filesystem::path DefaultDataDir();

/// What the log service accepts, where it keeps it and how it answers.
struct LogSettings {
    /// The folder of the log store (created when missing).
    std::filesystem::path dataDir = DefaultDataDir();
    /// The projects whose messages are taken; any other project gets 404.
    std::vector<std::string> projects{"ZuqOvandrel"};
    /// The largest body taken, in bytes; a longer one gets 413.
    std::size_t maxBodyBytes = 2048000;
    /// The answer mode.
    LogMode mode = LogMode::Normal;
    /// How long the slow mode waits before answering.
    std::chrono::milliseconds delay{5000};
};

/// The remote log service the game reports its errors to, and pages to read them:
/// - `POST /addlog?v=2&project=P[&type=T][&uid=U][&version=V]` with a text/plain body of a header
///   and the log text (see `ParseLogBody`): stored, answered 200 with the id as JSON. A request
///   that does not match gets 400 with the reason, an unknown project 404, a body over the limit
///   413, other methods 405. The test modes apply to requests that pass these checks.
/// - `GET /logs?project=&type=&uid=&since=&limit=`: the stored messages as JSON, newest first
///   (`since` in Unix milliseconds, `limit` 1 to 1000, 100 by default); a bad value gets 400.
/// - `GET /logs/page`, same filters, 50 by default: an HTML table of the latest
///   messages that reloads itself every few seconds.
class LogService final : public TestModeService<LogSettings> {
public:
    /// The path the messages are posted to.
    static constexpr const char* AddPath = "/addlog";
    /// The JSON listing.
    static constexpr const char* ListPath = "/logs";
    /// The HTML page.
    static constexpr const char* PagePath = "/logs/page";

    /// A service with `settings`, its store opened; an empty project list, a negative delay or a
    /// zero limit raise `UsageError`, a store that cannot be opened `ServiceError`.
    explicit LogService(LogSettings settings);

    /// "logs".
    std::string Name() const override { return "logs"; }
    /// Adds the routes.
    void Register(httplib::Server& server) override;

    /// The store the messages go to.
    LogStore& Store() noexcept { return *_store; }

    /// `text` with &, <, >, " and ' written as HTML character references.
    static std::string EscapeHtml(std::string_view text);

private:
    void AnswerAdd(const httplib::Request& request, httplib::Response& response);

    std::unique_ptr<LogStore> _store;
};

}  // namespace services
