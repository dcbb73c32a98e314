/*
 * Builds the agreement's address for the build type and records in the preferences that it was
 * opened.
 */
#include "progression/EulaHelper.h"

#include "engine/app/WebPageOpener.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/storage/PreferenceStore.h"

namespace progression {

std::string EulaHelper::EulaUrl() {
    const EulaEndpoints& endpoints = EulaEndpoints::Current();
    // A copy, since trailing slashes are trimmed from it and the shared settings must stay
    // unchanged.
    std::string endpoint = engine::ApplicationInfo::IsDevelopmentBuild() ? endpoints.Development : endpoints.Production;
    while (endpoint.ends_with('/')) endpoint.pop_back();
    return endpoint + std::string(EulaPath);
}

void EulaHelper::OpenEula() {
    engine::PreferenceStore& store = engine::PreferenceStore::Current();
    // Stored and saved before the page opens, so the record does not depend on returning from it.
    store.SetInt(IsEulaOpenedKey, 1);
    store.Save();
    engine::WebPageOpener::Open(EulaUrl());
}

bool EulaHelper::IsEulaOpened() { return engine::PreferenceStore::Current().GetInt(IsEulaOpenedKey, 0) == 1; }

}  // namespace progression
