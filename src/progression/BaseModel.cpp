/*
 * Moves a model between its fields and the preference store, relying on derived classes for the
 * key, defaults and JSON.
 */
#include "progression/BaseModel.h"

#include <exception>

#include "engine/core/ConsoleLog.h"
#include "engine/storage/PreferenceStore.h"

namespace progression {

void BaseModel::Load() {
    const std::string key = GetPrefsKey();
    const std::string json = engine::PreferenceStore::Current().GetString(key, "");
    if (json.empty()) {
        InitByDefaultValues();
        Save();
        return;
    }
    try {
        PopulateFromJson(json);
    } catch (const std::exception& error) {
        engine::ConsoleLog::Error("Wrong json " + json + " from key " + key + " Exception:" + error.what());
        // Parsing may have filled some fields before it failed; setting every default clears such
        // a half-read state.
        InitByDefaultValues();
    }
}

void BaseModel::Save() {
    auto& store = engine::PreferenceStore::Current();
    store.SetString(GetPrefsKey(), ToJson());
    store.Save();
}

}  // namespace progression
