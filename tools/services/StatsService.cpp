/*
 * Takes statistics events over HTTP, keeps them in a `StatsStore` and shows the figures as JSON
 * and as a web page. `Register` wires the routes: posts go to `AnswerIntake`, which checks the
 * body with `ParseStatsBody` and stores the events, unless the test mode asks for a failure. The
 * figures and the page both turn the query into a filter with `ReadFilter`, ask the store for a
 * summary and render it, one with `ToJson`, the other with `Page` and `Chart`. Settings can change
 * between requests, so the intake works on a copy and `SetFailureStatus` writes under `_mutex`.
 */
#include "services/StatsService.h"

#include <fmt/format.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <system_error>
#include <utility>
#include <vector>

#include "services/ServiceErrors.h"
#include "services/ServiceHost.h"
#include "services/StatsBody.h"

namespace services {

namespace {

constexpr const char* PageTitle = "Ovandrel statistics";
constexpr int RefreshSeconds = 5;

// Shared by the constructor's checks and `SetFailureStatus`, so a status has the same limits on
// both ways in: 299 and 600 are refused, 300 and 599 taken.
void CheckStatus(int status) {
    if (status < 300 || status > 599) {
        throw UsageError(fmt::format("The failure status must be from 300 to 599 (got {})", status));
    }
}

void CheckSettings(const StatsSettings& settings) {
    // A limit of 0 would refuse even the empty array "[]"; the upper end is the host's own limit
    // for a body.
    if (settings.maxBodyBytes == 0 || settings.maxBodyBytes > ServiceHost::MaxRequestBodyBytes) {
        throw UsageError(fmt::format("The largest statistics body must be from 1 to {} bytes (got {})",
                                     ServiceHost::MaxRequestBodyBytes, settings.maxBodyBytes));
    }
    CheckStatus(settings.failureStatus);
    CheckDelay(settings.delay);
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// "2026-12-24 05:01:02" (UTC) for a time in Unix milliseconds; only the time of day when
/// `timeOnly`.
std::string FormatUtc(std::int64_t ms, bool timeOnly = false) {
    // The division drops the milliseconds: 1999 gives second 1, shown as 00:00:01.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    if (timeOnly) return fmt::format("{:02}:{:02}:{:02}", utc.tm_hour, utc.tm_min, utc.tm_sec);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

/// Whether the media type of `contentType` is text/plain (any case, parameters allowed).
bool IsPlainText(std::string_view contentType) {
    // Without a ";" `find` gives `npos` and the whole text is taken. "Text/Plain; charset=utf-8"
    // is cut to "Text/Plain" and then lowered.
    const std::string_view type = contentType.substr(0, contentType.find(';'));
    std::string lower;
    for (char c : type) {
        if (c != ' ' && c != '\t') lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower == "text/plain";
}

/// The figures' filter of a request; the reason in `error` when a value is bad.
StatsFilter ReadFilter(const httplib::Request& request, std::string& error) {
    StatsFilter filter;
    if (request.has_param("project")) filter.project = request.get_param_value("project");
    if (request.has_param("since")) {
        const std::string text = request.get_param_value("since");
        std::int64_t since = 0;
        const char* end = text.data() + text.size();
        // The number must take up all the text: "12a" stops at "a" and is refused, as are an empty
        // value, a negative number and one beyond 64 bits.
        const auto [where, parsed] = std::from_chars(text.data(), end, since);
        if (text.empty() || parsed != std::errc() || where != end || since < 0) {
            error = "since must be a time in Unix milliseconds";
        } else {
            filter.sinceMs = since;
        }
    }
    return filter;
}

nlohmann::json Optional(const std::optional<std::int64_t>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

nlohmann::json ToJson(const StatsSummary& summary) {
    // Made an object at the start, so with no events it is written as {} and not as null; the same
    // goes for `byDay`, and for `sessions` as [].
    nlohmann::json byType = nlohmann::json::object();
    for (const auto& [type, count] : summary.byType) byType[type] = count;
    nlohmann::json byDay = nlohmann::json::object();
    for (const auto& [day, count] : summary.byDay) byDay[day] = count;
    nlohmann::json sessions = nlohmann::json::array();
    for (const auto& user : summary.sessions) {
        sessions.push_back({{"uid", user.uid},
                            {"sessionStarts", user.sessionStarts},
                            {"lastSessionId", Optional(user.lastSessionId)},
                            {"sessionEnds", user.sessionEnds},
                            {"totalSessionDuration", user.totalSessionDuration}});
    }
    const FpsFigures& fps = summary.fps;
    return {{"total", summary.total},
            {"byType", byType},
            {"byDay", byDay},
            {"sessions", sessions},
            {"fps",
             {{"count", fps.count},
              {"min", Optional(fps.min)},
              {"max", Optional(fps.max)},
              {"p50", Optional(fps.p50)},
              {"p90", Optional(fps.p90)},
              {"p99", Optional(fps.p99)}}}};
}

/// The frame rates as an inline SVG line chart: time across, frames a second up.
std::string Chart(const std::vector<FpsSample>& samples) {
    // Needs at least one sample, as `front()` and `back()` below are undefined on an empty list;
    // `Page` calls it only then. The samples are taken to run from oldest to newest. The margins
    // leave a plot of 584 by 178.
    constexpr double Width = 640, Height = 220, Left = 44, Right = 12, Top = 12, Bottom = 30;
    constexpr double PlotWidth = Width - Left - Right, PlotHeight = Height - Top - Bottom;
    // Starting at 60 keeps low rates from filling the full height and makes sure that `top`, by
    // which `y` divides, is never 0.
    std::int64_t highest = 60;
    for (const auto& sample : samples) highest = std::max(highest, sample.fps);
    // Rounds up to a multiple of 30: 60 stays 60, while 61 becomes (61 + 29) / 30 * 30 = 90.
    const std::int64_t top = (highest + 29) / 30 * 30;
    const std::int64_t first = samples.front().receivedMs;
    const std::int64_t span = samples.back().receivedMs - first;
    const auto x = [&](std::size_t index) {
        // Places a sample by its time: with a span of 10000 ms, one 5000 ms after the first lies
        // at 44 + 584 / 2 = 336.
        if (span > 0) return Left + PlotWidth * static_cast<double>(samples[index].receivedMs - first) / span;
        // Without a time span the samples are spread evenly by index, and a single one sits at the
        // left edge; both cases avoid a division by zero.
        return samples.size() > 1 ? Left + PlotWidth * static_cast<double>(index) / (samples.size() - 1) : Left;
    };
    // SVG counts y downwards, so the height is subtracted: with a `top` of 60, 0 fps lies at 190,
    // 30 at 101 and 60 at 12.
    const auto y = [&](std::int64_t fps) { return Top + PlotHeight - PlotHeight * static_cast<double>(fps) / top; };

    std::string svg = fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" viewBox=\"0 0 {0} {1}\" "
        "role=\"img\" aria-label=\"Frame rate over time\">\n"
        "<rect x=\"{2}\" y=\"{3}\" width=\"{4}\" height=\"{5}\" fill=\"#fafafa\" stroke=\"#999\"/>\n",
        Width, Height, Left, Top, PlotWidth, PlotHeight);
    for (std::int64_t tick : {std::int64_t{0}, top / 2, top}) {
        svg += fmt::format(
            "<line x1=\"{0}\" y1=\"{1:.1f}\" x2=\"{2}\" y2=\"{1:.1f}\" stroke=\"#ddd\"/>"
            "<text x=\"{3}\" y=\"{4:.1f}\" font-size=\"11\" text-anchor=\"end\">{5}</text>\n",
            Left, y(tick), Left + PlotWidth, Left - 6, y(tick) + 4, tick);
    }
    svg += fmt::format(
        "<text x=\"{0}\" y=\"{1}\" font-size=\"11\">{2}</text>"
        "<text x=\"{3}\" y=\"{1}\" font-size=\"11\" text-anchor=\"end\">{4}</text>\n",
        Left, Height - 10, FormatUtc(first, true), Left + PlotWidth, FormatUtc(samples.back().receivedMs, true));
    std::string points;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        points += fmt::format("{}{:.1f},{:.1f}", i ? " " : "", x(i), y(samples[i].fps));
    }
    svg += fmt::format("<polyline fill=\"none\" stroke=\"#1565c0\" stroke-width=\"2\" points=\"{}\"/>\n", points);
    // A polyline of one point shows nothing, so the circles are what makes a single sample
    // visible; their titles give its value and time.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        svg += fmt::format(
            "<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"3\" fill=\"#1565c0\"><title>{} fps at {}</title>"
            "</circle>\n",
            x(i), y(samples[i].fps), samples[i].fps, FormatUtc(samples[i].receivedMs));
    }
    svg += "</svg>\n";
    return svg;
}

std::string Page(const StatsSummary& summary, const std::vector<StoredEvent>& events,
                 const std::vector<FpsSample>& rates) {
    // Types, uids and parameters come from request bodies, so they must be escaped before they go
    // into the page.
    const auto escape = LogService::EscapeHtml;
    std::string page = fmt::format(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" "
        "content=\"{1}\"><title>{0}</title>\n"
        "<style>body{{font-family:sans-serif}} table{{border-collapse:collapse;margin-bottom:1em}} "
        "td,th{{border:1px solid #ccc;padding:4px;vertical-align:top;text-align:left}} "
        "code{{white-space:pre-wrap;word-break:break-all}}</style></head>\n"
        "<body>\n<h1>{0}</h1>\n<p>{2} events; the page reloads every {1} seconds. The game's errors are on the "
        "<a href=\"{3}\">remote log page</a>; the figures as JSON at <a href=\"{4}\">{4}</a>.</p>\n",
        PageTitle, RefreshSeconds, summary.total, LogService::PagePath, StatsService::StatsPath);
    if (!summary.byType.empty()) {
        page += "<p>By type:";
        for (const auto& [type, count] : summary.byType) page += fmt::format(" {} {};", escape(type), count);
        page += "</p>\n";
    }

    page += "<h2>Frame rate</h2>\n";
    if (rates.empty()) {
        page += "<p>No frame rates yet.</p>\n";
    } else {
        // These figures come from the summary and cover the reports it counted, while `rates`
        // holds just the latest ones for the chart.
        const FpsFigures& fps = summary.fps;
        page += fmt::format(
            "<p>The {} latest reports (frames a second). Over all {}: p50 {}, p90 {}, p99 {}, min "
            "{}, max {}.</p>\n",
            rates.size(), fps.count, fps.p50.value_or(0), fps.p90.value_or(0), fps.p99.value_or(0), fps.min.value_or(0),
            fps.max.value_or(0));
        page += Chart(rates);
    }

    page += "<h2>Sessions</h2>\n";
    if (summary.sessions.empty()) {
        page += "<p>No sessions yet.</p>\n";
    } else {
        page +=
            "<table>\n<tr><th>uid</th><th>Session starts</th><th>Last session</th><th>Session ends</th>"
            "<th>Total duration (s)</th></tr>\n";
        for (const auto& user : summary.sessions) {
            page += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td></tr>\n", escape(user.uid),
                                user.sessionStarts,
                                user.lastSessionId ? std::to_string(*user.lastSessionId) : std::string("-"),
                                user.sessionEnds, user.totalSessionDuration);
        }
        page += "</table>\n";
    }

    page += "<h2>Latest events</h2>\n";
    if (events.empty()) {
        page += "<p>No events yet.</p>\n";
    } else {
        page += "<table>\n<tr><th>#</th><th>Received (UTC)</th><th>Type</th><th>uid</th><th>Parameters</th></tr>\n";
        for (const auto& event : events) {
            page += fmt::format("<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td><code>{}</code></td></tr>\n",
                                event.id, FormatUtc(event.receivedMs), escape(event.type), escape(event.uid),
                                escape(event.parameters));
        }
        page += "</table>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace

std::string_view StatsModeName(StatsMode mode) noexcept {
    switch (mode) {
        case StatsMode::Normal: return "normal";
        case StatsMode::Error500: return "error500";
        case StatsMode::Slow: return "slow";
        case StatsMode::Drop: return "drop";
        case StatsMode::Status: return "status";
    }
    return "normal";
}

std::optional<StatsMode> ParseStatsMode(std::string_view name) noexcept {
    // Compares with `StatsModeName`, so both directions share one set of names; case counts, so
    // "Slow" finds nothing. A new mode must be added to this list too, or its name will not be
    // known here.
    for (StatsMode mode :
         {StatsMode::Normal, StatsMode::Error500, StatsMode::Slow, StatsMode::Drop, StatsMode::Status}) {
        if (StatsModeName(mode) == name) return mode;
    }
    return std::nullopt;
}

// `settings` has been moved into the base, so the checks read `_settings`. They run before the
// store is built, so bad settings throw without one being made.
StatsService::StatsService(StatsSettings settings) : TestModeService(std::move(settings)) {
    CheckSettings(_settings);
    _store = std::make_unique<StatsStore>(_settings.dataDir);
}

void StatsService::Register(httplib::Server& server) {
    // The handlers capture `this`, so the service must live as long as the server can call them.
    const auto intake = [this](const httplib::Request& request, httplib::Response& response) {
        AnswerIntake(request, response);
    };
    const auto notAllowed = [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Allow", "POST");
        AnswerText(response, 405, fmt::format("Method {} is not allowed here; use POST", request.method));
    };
    for (const char* path : {EventPath, EventsPath}) {
        server.Post(path, intake);
        server.Get(path, notAllowed);
        server.Put(path, notAllowed);
        server.Patch(path, notAllowed);
        server.Delete(path, notAllowed);
    }

    server.Get(StatsPath, [this](const httplib::Request& request, httplib::Response& response) {
        std::string error;
        const StatsFilter filter = ReadFilter(request, error);
        if (!error.empty()) return AnswerText(response, 400, error);
        response.set_content(ToJson(_store->Summarize(filter)).dump(), "application/json");
    });
    const auto page = [this](const httplib::Request& request, httplib::Response& response) {
        std::string error;
        const StatsFilter filter = ReadFilter(request, error);
        if (!error.empty()) return AnswerText(response, 400, error);
        // Takes over the project and time of the figures' filter, so the table lists events of the
        // same selection, with a limit of its own.
        EventFilter latest;
        latest.project = filter.project;
        latest.sinceMs = filter.sinceMs;
        latest.limit = PageEvents;
        response.set_content(
            Page(_store->Summarize(filter), _store->Find(latest), _store->LatestFps(filter, ChartPoints)),
            "text/html; charset=utf-8");
    };
    server.Get(PagePath, page);
    server.Get("/", page);
}

void StatsService::SetFailureStatus(int status) {
    // Checked before the lock is taken, so a bad value throws with the old status still in place.
    CheckStatus(status);
    std::lock_guard lock(_mutex);
    _settings.failureStatus = status;
}

void StatsService::AnswerIntake(const httplib::Request& request, httplib::Response& response) {
    // One copy serves the whole request, so a change made meanwhile cannot mix old and new values
    // in one answer.
    const StatsSettings settings = Settings();
    // A body of exactly the limit still passes. The size comes first, so an oversized body is
    // never parsed.
    if (request.body.size() > settings.maxBodyBytes) {
        return AnswerText(
            response, 413,
            fmt::format("The body has {} bytes; at most {} are taken", request.body.size(), settings.maxBodyBytes));
    }
    const std::string contentType = request.get_header_value("Content-Type");
    if (!IsPlainText(contentType)) {
        return AnswerText(response, 400, fmt::format("Content-Type must be text/plain (got '{}')", contentType));
    }
    // Runs before the mode is looked at, so a bad body gets 400 in each mode, not the failure the
    // mode asks for.
    StatsBodyParse parsed = ParseStatsBody(request.body);
    if (!parsed.events) return AnswerText(response, 400, parsed.error);

    switch (settings.mode) {
        case StatsMode::Error500: return AnswerText(response, 500, "Statistics failure (test mode error500)");
        case StatsMode::Status:
            return AnswerText(response, settings.failureStatus,
                              fmt::format("Statistics failure (test mode status {})", settings.failureStatus));
        // Like the failure modes above, this returns before the store is reached, so nothing of
        // the request is kept.
        case StatsMode::Drop: CutConnection(request, response); return;
        // Waits first and then goes on as in normal mode, so the events are stored with a time
        // taken after the wait.
        case StatsMode::Slow: _slowWait.Wait(settings.delay); break;
        case StatsMode::Normal: break;
    }

    // The events of one body all get the same receipt time. An empty array passes as well and is
    // answered with {"accepted":0}.
    _store->Add(*parsed.events, NowMs());
    response.set_content(nlohmann::json{{"accepted", parsed.events->size()}}.dump(), "application/json");
}

}  // namespace services
