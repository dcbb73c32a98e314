/*
 * Compares the version kept in the preferences with the running one and writes to the store only
 * when they differ.
 */
#include "engine/app/ApplicationUpdatedService.h"

#include <string>

#include "engine/core/ApplicationInfo.h"
#include "engine/storage/PreferenceStore.h"

namespace engine {

ApplicationUpdatedService::ApplicationUpdatedService() : ApplicationUpdatedService(ApplicationInfo::Version()) {}

ApplicationUpdatedService::ApplicationUpdatedService(std::string_view runningVersion) {
    auto& preferences = PreferenceStore::Current();
    const std::string stored = preferences.GetString(_prefsKey, "");
    // Any difference counts, so going back to an older version is reported as an update too.
    _isVersionUpdated = stored != runningVersion;
    if (_isVersionUpdated) {
        preferences.SetString(_prefsKey, runningVersion);
        preferences.Save();
    }
}

}  // namespace engine
