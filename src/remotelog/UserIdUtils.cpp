/*
 * Hands out the id by reading it back from the preference store, even right after writing it, so
 * first and later calls return it the same way.
 */
#include "remotelog/UserIdUtils.h"

#include "engine/core/ApplicationInfo.h"
#include "engine/storage/PreferenceStore.h"

namespace remotelog {

std::string UserIdUtils::UserId() {
    engine::PreferenceStore& store = engine::PreferenceStore::Current();
    if (!store.HasKey(PrefsKey)) {
        store.SetString(PrefsKey, engine::ApplicationInfo::DeviceUniqueIdentifier());
        store.Save();
    }
    return store.GetString(PrefsKey);
}

}  // namespace remotelog
