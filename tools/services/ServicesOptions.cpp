/*
 * Turns command line arguments into the settings of the configuration, log and statistics
 * services, and holds the help text. One pass goes from left to right: each flag takes the
 * argument after it, checks it and writes it over the default already in the options. The first
 * bad argument ends the parse with a usage error. Whether the required configuration file was
 * given can only be judged after the loop.
 */
#include "services/ServicesOptions.h"

#include <fmt/format.h>

#include <charconv>
#include <cstddef>
#include <system_error>

#include "services/ServiceErrors.h"
#include "services/ServiceHost.h"

namespace services {

namespace {

/// The whole of `text` as a number from `low` to `high`, else `UsageError` naming `flag`.
long long ParseNumber(const std::string& flag, const std::string& text, long long low, long long high) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [where, error] = std::from_chars(text.data(), end, value);
    // Parsing must use up the whole text: "80x" yields 80 but stops before the x and is refused.
    // Leading spaces and a plus sign are not accepted by from_chars, and a number too large for
    // long long comes back as an error. "-1" parses, then fails the range check when the low bound
    // is 0.
    if (text.empty() || error != std::errc() || where != end || value < low || value > high) {
        throw UsageError(fmt::format("{} needs a whole number from {} to {} (got '{}')", flag, low, high, text));
    }
    return value;
}

}  // namespace

ServicesOptions ParseServicesOptions(const std::vector<std::string>& arguments) {
    ServicesOptions options;
    bool projectsGiven = false;
    bool logProjectsGiven = false;
    bool configGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        // Help returns at once, so it works without --config and ignores what follows. Arguments
        // before it have already been checked: "--port x --help" still raises the error for the
        // port.
        if (flag == "--help" || flag == "-h") {
            options.help = true;
            return options;
        }
        // Moves the loop index onto the value, so the loop's own increment then skips it; call it
        // just once per flag. The next argument is taken whatever it looks like: "--config --help"
        // names a file called "--help". The flag reference still points at the flag's own element,
        // so error messages name the right one.
        const auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size()) throw UsageError(fmt::format("{} needs a value", flag));
            return arguments[++i];
        };
        if (flag == "--port") {
            options.port = static_cast<int>(ParseNumber(flag, value(), 0, 65535));
        } else if (flag == "--config") {
            const std::string& file = value();
            // An empty argument counts as a value for the lambda above, so it has to be refused
            // here. Whether the file exists is not checked at this point.
            if (file.empty()) throw UsageError("--config needs a file name");
            options.config.configFile = file;
            configGiven = true;
        } else if (flag == "--mode") {
            const std::string& name = value();
            // The result is empty for an unknown name, which becomes an error instead of quietly
            // keeping the default mode.
            const auto mode = ParseConfigMode(name);
            if (!mode) throw UsageError(fmt::format("--mode must be normal, error500, malformed or slow (got '{}')", name));
            options.config.mode = *mode;
        } else if (flag == "--delay-ms") {
            // One delay serves all three services, whichever of them is in slow mode. The lower
            // bound of 0 keeps out negative delays, which the log service refuses; the upper bound
            // is one hour.
            options.config.delay = std::chrono::milliseconds(ParseNumber(flag, value(), 0, 3'600'000));
            options.logs.delay = options.config.delay;
            options.stats.delay = options.config.delay;
        } else if (flag == "--project") {
            const std::string& project = value();
            if (project.empty()) throw UsageError("--project needs a project ident");
            // The first use drops the default list and later uses append: "--project A --project
            // B" gives A and B without the default, while no use at all keeps it. Clearing on each
            // use would leave only the last project.
            if (!projectsGiven) options.config.projects.clear();
            projectsGiven = true;
            options.config.projects.push_back(project);
        } else if (flag == "--data-dir") {
            const std::string& folder = value();
            if (folder.empty()) throw UsageError("--data-dir needs a folder");
            // Both stores share the folder and differ by file name. Without this flag each keeps
            // the default from its own settings.
            options.logs.dataDir = folder;
            options.stats.dataDir = folder;
        } else if (flag == "--log-mode") {
            const std::string& name = value();
            const auto mode = ParseLogMode(name);
            if (!mode)
                throw UsageError(fmt::format("--log-mode must be normal, error500, slow or drop (got '{}')", name));
            options.logs.mode = *mode;
        } else if (flag == "--log-project") {
            const std::string& project = value();
            if (project.empty()) throw UsageError("--log-project needs a project name");
            // Has its own flag because this list is separate from the --project one: giving either
            // leaves the other at its default.
            if (!logProjectsGiven) options.logs.projects.clear();
            logProjectsGiven = true;
            options.logs.projects.push_back(project);
        } else if (flag == "--stats-mode") {
            const std::string& name = value();
            const auto mode = ParseStatsMode(name);
            if (!mode) {
                throw UsageError(
                    fmt::format("--stats-mode must be normal, error500, slow, drop or status (got '{}')", name));
            }
            options.stats.mode = *mode;
        } else if (flag == "--stats-status") {
            // Stored whatever the mode is, so --stats-status may come before or after
            // --stats-mode.
            options.stats.failureStatus = static_cast<int>(ParseNumber(flag, value(), 300, 599));
        } else if (flag == "--stats-max-body") {
            // The upper bound is the host's own body limit, 64 * 1024 * 1024 = 67108864, since the
            // host refuses longer bodies before a service sees them. The lower bound of 1 rules
            // out zero and makes the cast to an unsigned type lossless.
            options.stats.maxBodyBytes = static_cast<std::size_t>(
                ParseNumber(flag, value(), 1, static_cast<long long>(ServiceHost::MaxRequestBodyBytes)));
        } else {
            throw UsageError(fmt::format("Unknown argument '{}' (see --help)", flag));
        }
    }
    // Tested after the loop so that --config can stand anywhere among the arguments.
    if (!configGiven) throw UsageError("--config FILE is required");
    return options;
}

// Defaults and limits are written out by hand here, such as 5000 for the delay and 67108864 for
// the largest statistics body. Changing a default in the settings, a range in the parser or a mode
// name means changing this text too.
std::string ServicesUsage() {
    return "Usage: ovandrel-services --config FILE [options]\n"
           "\n"
           "Local development services of Ovandrel, on http://127.0.0.1 only.\n"
           "Configuration: GET /getconfig?projectname=P&configName=C and\n"
           "GET /prodconfig/download/?projectIdent=P answer FILE (read again on every request).\n"
           "Remote log: POST /addlog?v=2&project=P&type=T&uid=U stores the game's messages in\n"
           "DIR/logs.sqlite3; GET /logs lists them as JSON (filters project, type, uid, since in\n"
           "Unix milliseconds, limit), GET /logs/page as a page that reloads itself.\n"
           "Statistics: POST /event (or /events) with a text/plain JSON array of events stores them\n"
           "in DIR/stats.sqlite3; GET /stats gives the figures as JSON (filters project, since in\n"
           "Unix milliseconds), GET / or /stats/page the dashboard, which reloads itself.\n"
           "\n"
           "  --port N          port to listen on, 0 for any free port (default 8085)\n"
           "  --config FILE     the complete configuration answer to serve (required)\n"
           "  --mode M          normal, error500 (always 500), malformed (200, not JSON) or\n"
           "                    slow (normal after --delay-ms); default normal\n"
           "  --delay-ms N      delay of the slow modes in milliseconds (default 5000)\n"
           "  --project IDENT   a project that gets an answer; repeatable (default Ovandrel)\n"
           "  --data-dir DIR    folder of the remote log's and the statistics' stores, created\n"
           "                    when missing (default $XDG_DATA_HOME/ovandrel-services or\n"
           "                    ~/.local/share/ovandrel-services)\n"
           "  --log-mode M      normal, error500 (always 500), slow (normal after --delay-ms) or\n"
           "                    drop (the answer is cut off); default normal\n"
           "  --log-project P   a project whose logs are taken; repeatable (default ZuqOvandrel)\n"
           "  --stats-mode M    normal, error500 (always 500), slow (normal after --delay-ms), drop\n"
           "                    (the connection is closed before a status) or status (always\n"
           "                    --stats-status); default normal\n"
           "  --stats-status N  the answer of --stats-mode status, 300 to 599 (default 503)\n"
           "  --stats-max-body N  the largest statistics body in bytes; a longer one gets 413\n"
           "                    (default 5242880, at most 67108864)\n"
           "  --help            this text\n";
}

}  // namespace services
