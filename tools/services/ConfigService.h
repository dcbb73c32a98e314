#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/TestModeService.h"

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace services {

/// How the configuration service answers, so the game's failure paths can be tried.
enum class ConfigMode {
    /// The configuration file's content.
    Normal,
    /// Every configuration request answers 500.
    Error500,
    /// 200 with a body that is not JSON.
    Malformed,
    /// The normal answer after a delay (`ConfigSettings::delay`).
    Slow,
};

/// The name of `mode` as the command line writes it: "normal", "error500", "malformed", "slow".
std::string_view ConfigModeName(ConfigMode mode) noexcept;
/// The mode called `name` (exact, lower case), none for any other text.
std::optional<ConfigMode> ParseConfigMode(std::string_view name) noexcept;

/// What the configuration service serves and how.
struct ConfigSettings {
    /// The file holding the whole answer (the JSON object with its `data` map); read again on
    /// every request.
    std::filesystem::path configFile;
    /// The project idents that get an answer; any other project gets 404.
    std::vector<std::string> projects{"Ovandrel"};
    /// The answer mode.
    ConfigMode mode = ConfigMode::Normal;
    /// How long the slow mode waits before answering.
    std::chrono::milliseconds delay{5000};
};

/// The configuration download endpoints the game talks to:
/// `GET /getconfig?projectname=<project>&configName=<set>` (development builds) and
/// `GET /prodconfig/download/?projectIdent=<project>` (release builds). A known project gets the
/// configuration file's content as application/json; a missing parameter or an unknown project
/// gets 404, other methods on these paths 405, and a file that cannot be read 500. The test
/// modes apply to requests that pass these checks. Settings can change while serving.
class ConfigService final : public TestModeService<ConfigSettings> {
public:
    /// The development download path.
    static constexpr const char* DevelopmentPath = "/getconfig";
    /// The production download path (also answered without the final slash).
    static constexpr const char* ProductionPath = "/prodconfig/download/";
    /// The body of the malformed mode: the start of an answer, cut short.
    static constexpr const char* MalformedBody = "{\"data\": {\"skins\": {\"ident\": \"skins\", \"data\": \"{";

    /// A service with `settings`; an empty project list raises `UsageError`, as does a negative
    /// delay.
    explicit ConfigService(ConfigSettings settings);

    /// "config".
    std::string Name() const override { return "config"; }
    /// Adds the download routes.
    void Register(httplib::Server& server) override;

    /// Sets the file served.
    void SetConfigFile(std::filesystem::path file);
    /// Sets the known projects; an empty list raises `UsageError`.
    void SetProjects(std::vector<std::string> projects);

private:
    void AnswerDownload(const std::string& project, bool hasAllParameters, httplib::Response& response);
    bool IsKnownProject(const std::string& project) const;
};

}  // namespace services
