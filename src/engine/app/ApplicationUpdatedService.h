#pragma once

#include <string_view>

namespace engine {

/// Tells whether this run is the first one of a newly installed application version: it
/// compares the version stored in the preference store with the running one, once, at
/// construction, and stores the running version when they differ.
class ApplicationUpdatedService {
public:
    /// The preference key of the last version that ran.
    static constexpr std::string_view _prefsKey = "lastBuildVersionKey";

    /// Compares the stored version with `ApplicationInfo::Version()` in the current
    /// preference store, and on a difference stores the running version and saves at once.
    ApplicationUpdatedService();

    /// The same, for an explicit running version (tests and tools).
    explicit ApplicationUpdatedService(std::string_view runningVersion);

    /// True on the first run after installation and after every version change; fixed for the run.
    bool VersionUpdated() const noexcept { return _isVersionUpdated; }

private:
    bool _isVersionUpdated = false;
};

}  // namespace engine
