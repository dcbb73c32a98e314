#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "remotelog/IVantixManager.h"
#include "remotelog/VantixConfig.h"

namespace remotelog {

/// Turns log entries into the service's text documents (a small JSON-like header, a blank line,
/// the text) and hands them to a backend.
class VantixManager : public IVantixManager {
public:
    /// The engine text resource that lists the packages' versions.
    static constexpr std::string_view PackagesResource = "UsedPacketsDump";

    /// Raises `util::ArgumentNullException` naming "config" or "backend" when absent. With
    /// `IncludePackageVersions`, reads the versions from the text resource `PackagesResource` of
    /// the current resources when it exists and has text.
    VantixManager(std::shared_ptr<const VantixConfig> config, std::shared_ptr<IVantixBackend> backend);

    /// Sends the entry's document with the entry's type and the value of its last "uid" pair.
    tasks::IKiwoTask<> Send(const LogEntry& entry) override;
    /// Sends `logBody` as it is; absent or empty bytes raise `util::ArgumentException` naming
    /// "logBody".
    tasks::IKiwoTask<> Send(const std::vector<std::uint8_t>& logBody, const std::optional<std::string>& logType,
                            const std::optional<std::string>& uid) override;

    /// The document of `entry`: "{", one line `"key": "value",` per pair other than "uid"
    /// (compared ignoring case), then the version's and the packages' lines, the last line's ","
    /// removed, "}", two line feeds and the entry's text.
    std::string BuildBody(const LogEntry& entry) const;

    /// The (property name, value text) pairs of a JSON document, token by token: every value
    /// that is not a property name is paired with the most recent property name ("" before the
    /// first). Malformed JSON raises the reader's error.
    static std::vector<std::pair<std::string, std::string>> GetVersionsFromStream(std::string_view data);

private:
    std::shared_ptr<const VantixConfig> _config;
    std::shared_ptr<IVantixBackend> _backend;
    std::optional<std::vector<std::pair<std::string, std::string>>> _packagesVersions;
};

}  // namespace remotelog
