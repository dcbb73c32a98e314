#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/storage/PreferenceStore.h"
#include "support/TempFolder.h"

namespace engine {
namespace {

TEST(ApplicationUpdatedService, TellsTheFirstRunOfEachVersionAndStoresItAtOnce) {
    const testsupport::TempFolder folder("ovandrel-updated");
    const auto file = PreferenceStore::FileIn(folder.Path());
    const struct {
        const char* run;
        const char* version;
        bool updated;
    } runs[] = {
        {"first run after installation", "1.0.0", true},
        {"same version again", "1.0.0", false},
        {"new version", "1.1.0", true},
        {"back to an older version", "1.0.0", true},
        {"and again", "1.0.0", false},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.run);
        PreferenceStore store(file);
        const PreferenceStore::Scope scope(store);
        const ApplicationUpdatedService service(run.version);
        EXPECT_EQ(service.VersionUpdated(), run.updated);
        EXPECT_EQ(store.GetString(ApplicationUpdatedService::_prefsKey), run.version);
        EXPECT_FALSE(store.HasUnsavedChanges()) << "saved at once, not at the end of the run";
    }
}

TEST(ApplicationUpdatedService, ComparesWithTheRunningProgramsVersion) {
    const testsupport::TempFolder folder("ovandrel-updated");
    PreferenceStore store(PreferenceStore::FileIn(folder.Path()));
    const PreferenceStore::Scope scope(store);
    EXPECT_TRUE(ApplicationUpdatedService().VersionUpdated());
    EXPECT_EQ(store.GetString(ApplicationUpdatedService::_prefsKey), ApplicationInfo::Version());
    EXPECT_FALSE(ApplicationUpdatedService().VersionUpdated());
}

}  // namespace
}  // namespace engine
