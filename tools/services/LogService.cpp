/*
 * Takes remote log messages by POST, stores them, and lists them as JSON or as an HTML page.
 * AnswerAdd checks a request step by step, applies the test mode and only then adds a record to
 * _store. Both listings turn their query into a LogFilter through ReadFilter and get their records
 * from the same store; the test modes do not touch them.
 */
#include "services/LogService.h"

#include <fmt/format.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

#include "services/LogBody.h"
#include "services/ServiceErrors.h"

namespace services {

namespace {

// The JSON listing and the page differ only in the limit used when the query gives none;
// MaxListLimit bounds both.
constexpr int DefaultListLimit = 100;
constexpr int DefaultPageLimit = 50;
constexpr int MaxListLimit = 1000;
constexpr const char* PageTitle = "Ovandrel remote log";

void CheckSettings(const LogSettings& settings) {
    if (settings.projects.empty()) throw UsageError("At least one remote log project is required");
    for (const auto& project : settings.projects) {
        if (project.empty()) throw UsageError("A remote log project must not be empty");
    }
    // The shortest valid body, an empty header and two line feeds, already has 4 bytes, so a limit
    // of 0 could take nothing.
    if (settings.maxBodyBytes == 0) throw UsageError("The largest log body must be at least one byte");
    CheckDelay(settings.delay);
}

// Wall-clock time, in the same unit that FormatUtc and the since filter use.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// "2026-12-24T05:01:02.345Z" for a time in Unix milliseconds.
std::string FormatUtc(std::int64_t ms) {
    // The division drops the milliseconds and the remainder prints them: 1500 becomes
    // 1970-01-01T00:00:01.500Z. This expects ms to be 0 or more. gmtime_r fills a local value, so
    // threads do not share the static buffer of gmtime.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec, ms % 1000);
}

/// The whole of `text` as a number from `low` to `high`, none otherwise.
std::optional<std::int64_t> ParseNumber(const std::string& text, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars skips no blanks, takes no plus sign and reports overflow as an error. Comparing
    // where with end refuses trailing text, so "10x" is no number.
    const auto [where, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || where != end || value < low || value > high) return std::nullopt;
    return value;
}

/// The filter of a listing request; the reason in `error` when a value is bad.
LogFilter ReadFilter(const httplib::Request& request, int defaultLimit, std::string& error) {
    // Parameters missing from the query leave their fields as they are, while one that is present
    // but empty still sets its field. The caller must look at error before using the filter.
    LogFilter filter;
    filter.limit = defaultLimit;
    if (request.has_param("project")) filter.project = request.get_param_value("project");
    if (request.has_param("type")) filter.type = request.get_param_value("type");
    if (request.has_param("uid")) filter.uid = request.get_param_value("uid");
    if (request.has_param("since")) {
        filter.sinceMs = ParseNumber(request.get_param_value("since"), 0, INT64_MAX);
        if (!filter.sinceMs) error = "since must be a time in Unix milliseconds";
    }
    if (request.has_param("limit")) {
        // A value outside the range is refused, not clamped: 0 and 1001 both give the error. If
        // since was bad too, this message replaces that one.
        const auto limit = ParseNumber(request.get_param_value("limit"), 1, MaxListLimit);
        if (limit) {
            filter.limit = static_cast<int>(*limit);
        } else {
            error = fmt::format("limit must be a whole number from 1 to {}", MaxListLimit);
        }
    }
    return filter;
}

nlohmann::json ToJson(const StoredLog& log) {
    nlohmann::json header = nlohmann::json::array();
    // Pairs become two-element arrays and not members of an object, which keeps their order and
    // any repeated keys.
    for (const auto& [key, value] : log.header) header.push_back({key, value});
    return {{"id", log.id},     {"project", log.project},     {"type", log.type},
            {"uid", log.uid},   {"version", log.version},     {"header", header},
            {"text", log.text}, {"received", log.receivedMs}, {"receivedUtc", FormatUtc(log.receivedMs)}};
}

std::string Page(const std::vector<StoredLog>& logs) {
    // The braces of the style rules are doubled because fmt reads single ones as placeholders.
    std::string page = fmt::format(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><meta http-equiv=\"refresh\" "
        "content=\"5\"><title>{0}</title>\n"
        "<style>body{{font-family:sans-serif}} table{{border-collapse:collapse}} td,th{{border:1px solid "
        "#ccc;padding:4px;vertical-align:top;text-align:left}} pre{{margin:0;white-space:pre-wrap}}</style></head>\n"
        "<body>\n<h1>{0}</h1>\n",
        PageTitle);
    if (logs.empty()) {
        page += "<p>No messages yet.</p>\n";
    } else {
        page += fmt::format("<p>The {} latest messages, newest first; the page reloads every 5 seconds.</p>\n",
                            logs.size());
        page +=
            "<table>\n<tr><th>#</th><th>Received (UTC)</th><th>Project</th><th>Type</th><th>uid</th>"
            "<th>Version</th><th>Header</th><th>Text</th></tr>\n";
        for (const auto& log : logs) {
            std::string header;
            for (const auto& [key, value] : log.header) {
                // Keys and values are escaped here, one by one, because the joined string contains
                // line-break tags and goes into the row as it is.
                header += fmt::format("{}: {}<br>", LogService::EscapeHtml(key), LogService::EscapeHtml(value));
            }
            // Fields that came with the message are escaped so that they show as text; the id and
            // the time are built from numbers and need no escaping.
            page += fmt::format(
                "<tr><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td>{}</td><td><pre>{}</pre>"
                "</td></tr>\n",
                log.id, FormatUtc(log.receivedMs), LogService::EscapeHtml(log.project),
                LogService::EscapeHtml(log.type), LogService::EscapeHtml(log.uid), LogService::EscapeHtml(log.version),
                header, LogService::EscapeHtml(log.text));
        }
        page += "</table>\n";
    }
    page += "</body>\n</html>\n";
    return page;
}

}  // namespace

std::string_view LogModeName(LogMode mode) noexcept {
    switch (mode) {
        case LogMode::Normal: return "normal";
        case LogMode::Error500: return "error500";
        case LogMode::Slow: return "slow";
        case LogMode::Drop: return "drop";
    }
    // Reached only by a value outside the enum.
    return "normal";
}

std::optional<LogMode> ParseLogMode(std::string_view name) noexcept {
    // Searches by LogModeName, so parsing and printing share one set of spellings; a mode left out
    // of this list cannot be chosen by name.
    for (LogMode mode : {LogMode::Normal, LogMode::Error500, LogMode::Slow, LogMode::Drop}) {
        if (LogModeName(mode) == name) return mode;
    }
    return std::nullopt;
}

std::filesystem::path DefaultDataDir() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Only an absolute path counts. An unset, empty or relative XDG_DATA_HOME falls through to
    // HOME, where /home/dev gives /home/dev/.local/share/ovandrel-services.
    if (dataHome && *dataHome == '/') return std::filesystem::path(dataHome) / "ovandrel-services";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return std::filesystem::path(home) / ".local" / "share" / "ovandrel-services";
    // A relative path, so the data lands under the current directory of the process.
    return "ovandrel-services-data";
}

// Looks at each input character once, so the ampersand of an entity just written is not escaped
// again. Both quote marks are covered, so the result also fits inside a quoted attribute.
std::string LogService::EscapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped += c; break;
        }
    }
    return escaped;
}

// The checks come before the store is created, so bad settings raise their error before LogStore
// is given the data directory.
LogService::LogService(LogSettings settings) : TestModeService(std::move(settings)) {
    CheckSettings(_settings);
    _store = std::make_unique<LogStore>(_settings.dataDir);
}

void LogService::Register(httplib::Server& server) {
    // This handler and the listing handlers capture this, so the service must stay alive for as
    // long as the server can call them.
    server.Post(AddPath,
                [this](const httplib::Request& request, httplib::Response& response) { AnswerAdd(request, response); });
    const auto notAllowed = [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Allow", "POST");
        AnswerText(response, 405, fmt::format("Method {} is not allowed here; use POST", request.method));
    };
    // httplib also passes HEAD requests to Get handlers, so this covers both methods.
    server.Get(AddPath, notAllowed);
    server.Put(AddPath, notAllowed);
    server.Patch(AddPath, notAllowed);
    server.Delete(AddPath, notAllowed);

    server.Get(ListPath, [this](const httplib::Request& request, httplib::Response& response) {
        std::string error;
        const LogFilter filter = ReadFilter(request, DefaultListLimit, error);
        if (!error.empty()) return AnswerText(response, 400, error);
        nlohmann::json logs = nlohmann::json::array();
        for (const auto& log : _store->Find(filter)) logs.push_back(ToJson(log));
        response.set_content(nlohmann::json{{"logs", logs}}.dump(), "application/json");
    });
    const auto page = [this](const httplib::Request& request, httplib::Response& response) {
        std::string error;
        const LogFilter filter = ReadFilter(request, DefaultPageLimit, error);
        if (!error.empty()) return AnswerText(response, 400, error);
        response.set_content(Page(_store->Find(filter)), "text/html; charset=utf-8");
    };
    server.Get(PagePath, page);
}

// The request checks come before the mode switch, so a bad request gets its 4xx answer in each
// mode and only a well-formed one meets the test failures. The order also decides which error is
// reported when several apply.
void LogService::AnswerAdd(const httplib::Request& request, httplib::Response& response) {
    // One copy serves the whole request, so the checks, the mode and the delay agree even if the
    // settings change meanwhile.
    const LogSettings settings = Settings();
    if (!request.has_param("v")) return AnswerText(response, 400, "The query value v is required (v=2)");
    if (request.get_param_value("v") != "2") {
        return AnswerText(response, 400,
                          fmt::format("Unsupported version v={}; only v=2 is served", request.get_param_value("v")));
    }
    // get_param_value gives an empty string for a missing parameter, so one test covers both
    // absent and empty.
    const std::string project = request.get_param_value("project");
    if (project.empty()) return AnswerText(response, 400, "The query value project is required");
    if (std::find(settings.projects.begin(), settings.projects.end(), project) == settings.projects.end()) {
        return AnswerText(response, 404, fmt::format("Unknown project '{}'", project));
    }
    // A body of exactly maxBodyBytes is still taken.
    if (request.body.size() > settings.maxBodyBytes) {
        return AnswerText(
            response, 413,
            fmt::format("The body has {} bytes; at most {} are taken", request.body.size(), settings.maxBodyBytes));
    }
    const std::string contentType = request.get_header_value("Content-Type");
    // rfind from position 0 tests only the start of the text, so "text/plain; charset=utf-8"
    // passes and "text/plainer" does not. The comparison is case-sensitive.
    if (contentType != "text/plain" && contentType.rfind("text/plain;", 0) != 0) {
        return AnswerText(response, 400, fmt::format("Content-Type must be text/plain (got '{}')", contentType));
    }
    const LogBodyParse parsed = ParseLogBody(request.body);
    if (!parsed.body) return AnswerText(response, 400, "Malformed log body: " + parsed.error);

    // Error500 and Drop return here, so their messages are not stored; Slow waits and then goes on
    // to store like Normal.
    switch (settings.mode) {
        case LogMode::Error500: return AnswerText(response, 500, "Remote log failure (test mode error500)");
        case LogMode::Drop: return AnswerCutShort(response, "{\"id\": 0, \"dropped\": true}", 4, "application/json");
        case LogMode::Slow: _slowWait.Wait(settings.delay); break;
        case LogMode::Normal: break;
    }

    StoredLog log;
    log.project = project;
    // type, uid and version are optional: a missing one is stored as an empty string.
    log.type = request.get_param_value("type");
    log.uid = request.get_param_value("uid");
    log.version = request.get_param_value("version");
    log.header = parsed.body->header;
    log.text = parsed.body->text;
    // Taken after any slow wait, so it marks the time of storing, not of arrival.
    log.receivedMs = NowMs();
    // The id is handed out by the store and is what the client gets back.
    const std::int64_t id = _store->Add(log);
    response.set_content(nlohmann::json{{"id", id}}.dump(), "application/json");
}

}  // namespace services
