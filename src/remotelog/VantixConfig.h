#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace remotelog {

/// The settings of a remote log client, fixed at construction.
class VantixConfig {
public:
    /// Raises `util::ArgumentException` for an empty `vantixURI` ("vantixURI can not be null or
    /// empty!"), an empty `projectName` ("projectName can not be null or empty!") or a
    /// `maxLogSize` of 0 or less ("MaxLogSize must be greater than 0"). An empty `version` counts
    /// as none.
    VantixConfig(std::string vantixURI, std::string projectName, std::int32_t maxLogSize, bool includePackageVersions,
                 bool throwWhenLogTooLong, std::optional<std::string> version = std::nullopt);

    /// The full URL of the service's log intake, without query.
    const std::string& VantixURI() const noexcept { return _vantixURI; }
    /// The project sent as "project".
    const std::string& ProjectName() const noexcept { return _projectName; }
    /// The upper bound of a request body, in bytes.
    std::int32_t MaxLogSize() const noexcept { return _maxLogSize; }
    /// The version sent as "version" and in every header; none when absent.
    const std::optional<std::string>& Version() const noexcept { return _version; }
    /// Whether every header lists the package versions.
    bool IncludePackageVersions() const noexcept { return _includePackageVersions; }
    /// Whether a body longer than `MaxLogSize` is refused rather than cut.
    bool ThrowWhenLogTooLong() const noexcept { return _throwWhenLogTooLong; }

    /// `VantixConsts::ProductionEndpoint()` through `MakeUrlWithScheme`.
    static std::string MakeProductionEndpoint(std::string_view scheme);
    /// `VantixConsts::DevelopmentEndpoint()` through `MakeUrlWithScheme`.
    static std::string MakeDevelopmentEndpoint(std::string_view scheme);
    /// `fullUrl` with its scheme replaced by `scheme` ("http" when empty) and any explicit port
    /// dropped, so that the scheme's default port applies. A text that is not an absolute URL
    /// ("scheme://host...") raises `util::ArgumentException` naming "fullUrl".
    static std::string MakeUrlWithScheme(std::string_view scheme, std::string_view fullUrl);

private:
    std::string _vantixURI;
    std::string _projectName;
    std::int32_t _maxLogSize;
    std::optional<std::string> _version;
    bool _includePackageVersions;
    bool _throwWhenLogTooLong;
};

}  // namespace remotelog
