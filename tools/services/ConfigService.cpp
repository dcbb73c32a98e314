/*
 * Answers configuration downloads on a development and a production path, which both end in
 * AnswerDownload. There a request passes the parameter and project checks before the mode decides
 * between an error, a broken body, a delay or the plain file. Setters change the shared settings
 * under _mutex, while the later part of an answer works on its own copy.
 */
#include "services/ConfigService.h"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <utility>

#include "services/ServiceErrors.h"

namespace services {

namespace {

/// The whole content of `file`, none when it is not a readable regular file.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    // The error_code overload keeps a failed lookup from throwing, so a missing file or a
    // directory gives none.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    // An empty file inserts nothing, which sets failbit on content only; the result is then an
    // empty string, not none.
    content << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(content).str();
}

// Shared by the constructor and SetProjects, so both hold the list to the same rule.
void CheckProjects(const std::vector<std::string>& projects) {
    if (projects.empty()) throw UsageError("At least one project ident is required");
    for (const auto& project : projects) {
        if (project.empty()) throw UsageError("A project ident must not be empty");
    }
}

}  // namespace

std::string_view ConfigModeName(ConfigMode mode) noexcept {
    switch (mode) {
        case ConfigMode::Normal: return "normal";
        case ConfigMode::Error500: return "error500";
        case ConfigMode::Malformed: return "malformed";
        case ConfigMode::Slow: return "slow";
    }
    return "normal";
}

std::optional<ConfigMode> ParseConfigMode(std::string_view name) noexcept {
    // Compares against ConfigModeName, so each spelling is kept in one place. A new mode must be
    // added to this list as well, or its name is not recognised.
    for (ConfigMode mode : {ConfigMode::Normal, ConfigMode::Error500, ConfigMode::Malformed, ConfigMode::Slow}) {
        if (ConfigModeName(mode) == name) return mode;
    }
    return std::nullopt;
}

// The settings are moved into the base first, so the checks have to read _settings and not the
// emptied parameter.
ConfigService::ConfigService(ConfigSettings settings) : TestModeService(std::move(settings)) {
    CheckProjects(_settings.projects);
    CheckDelay(_settings.delay);
}

void ConfigService::Register(httplib::Server& server) {
    server.Get(DevelopmentPath, [this](const httplib::Request& request, httplib::Response& response) {
        // configName only has to be present and not empty; its value does not change the answer.
        const bool complete = !request.get_param_value("projectname").empty() &&
                              !request.get_param_value("configName").empty();
        AnswerDownload(request.get_param_value("projectname"), complete, response);
    });
    const auto production = [this](const httplib::Request& request, httplib::Response& response) {
        const std::string project = request.get_param_value("projectIdent");
        AnswerDownload(project, !project.empty(), response);
    };
    // Route patterns are regular expressions over the whole path: "/?" takes both spellings.
    const std::string productionPattern = "/prodconfig/download/?";
    server.Get(productionPattern, production);

    const auto notAllowed = [](const httplib::Request& request, httplib::Response& response) {
        // HEAD is named too because httplib passes HEAD requests to the Get handlers.
        response.set_header("Allow", "GET, HEAD");
        AnswerText(response, 405, fmt::format("Method {} is not allowed here; use GET", request.method));
    };
    for (const std::string& pattern : {std::string(DevelopmentPath), productionPattern}) {
        server.Post(pattern, notAllowed);
        server.Put(pattern, notAllowed);
        server.Patch(pattern, notAllowed);
        server.Delete(pattern, notAllowed);
        server.Options(pattern, notAllowed);
    }
}

void ConfigService::SetConfigFile(std::filesystem::path file) {
    std::lock_guard lock(_mutex);
    _settings.configFile = std::move(file);
}

void ConfigService::SetProjects(std::vector<std::string> projects) {
    // Checked before the assignment, so a refused list leaves the old one in place.
    CheckProjects(projects);
    std::lock_guard lock(_mutex);
    _settings.projects = std::move(projects);
}

bool ConfigService::IsKnownProject(const std::string& project) const {
    std::lock_guard lock(_mutex);
    return std::find(_settings.projects.begin(), _settings.projects.end(), project) != _settings.projects.end();
}

void ConfigService::AnswerDownload(const std::string& project, bool hasAllParameters, httplib::Response& response) {
    if (!hasAllParameters) {
        AnswerText(response, 404, "Missing parameter: the project and, on /getconfig, the configName are required");
        return;
    }
    if (!IsKnownProject(project)) {
        AnswerText(response, 404, fmt::format("Unknown project '{}'", project));
        return;
    }
    // A copy, so mode, delay and file stay as they were through a slow wait even if a setter runs
    // meanwhile.
    const ConfigSettings settings = Settings();
    switch (settings.mode) {
        case ConfigMode::Error500:
            AnswerText(response, 500, "Configuration server failure (test mode error500)");
            return;
        case ConfigMode::Malformed:
            response.status = 200;
            response.set_content(MalformedBody, "application/json");
            return;
        case ConfigMode::Slow:
            // Slow only delays: after the wait it goes on to the same file answer as Normal.
            _slowWait.Wait(settings.delay);
            break;
        case ConfigMode::Normal:
            break;
    }
    const auto content = ReadWholeFile(settings.configFile);
    if (!content) {
        AnswerText(response, 500, fmt::format("Cannot read the configuration file '{}'", settings.configFile.string()));
        return;
    }
    response.status = 200;
    response.set_content(*content, "application/json");
}

}  // namespace services
