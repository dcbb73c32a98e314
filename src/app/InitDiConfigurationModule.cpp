#include "app/InitDiConfigurationModule.h"

#include <string>

#include "progression/PlayerModelService.h"
#include "composition/SocialSdkService.h"
#include "config/RemoteConfigsService.h"
#include "config/StaticConfigs.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "gameplay/StickmanTag.h"
#include "progression/CheatsService.h"
#include "progression/ChestsModel.h"
#include "progression/CoinsModel.h"
#include "progression/FPSCounterService.h"
#include "progression/GameSettingsModel.h"
#include "progression/PeriodicGiftModel.h"
#include "progression/SkinsModel.h"
#include "progression/StatService.h"
#include "remotelog/VantixService.h"
#include "util/Errors.h"

namespace app {

using progression::CheatsService;
using progression::FPSCounterService;
using progression::PlayerModelService;
using remotelog::VantixService;

static_assert(VantixService::ProjectId == config::StaticConfigs::VantixProjectId,
              "the remote log forwards to the game's remote-log project");

namespace {

/// The after-construction step of a progress model: read it from the preference store.
template <class Model>
void LoadModel(Model& model) {
    model.Load();
}

/// The current engine; raises `util::InvalidOperationException` naming `objectName` when none runs.
engine::Engine& RunningEngine(const char* objectName) {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        throw util::InvalidOperationException(std::string("The ") + objectName +
                                              " object needs a running engine to live in");
    }
    return *engine;
}

/// A new kept object holding an awake `PlayerModelService`, in the current engine's world.
PlayerModelService& CreatePlayerModelService() {
    engine::GameObject& object = RunningEngine("PlayerModelService").GetWorld().CreateObject("PlayerModelService");
    return object.AddComponent<PlayerModelService>();
}

/// A new kept object "FPS_Counter" holding an awake `FPSCounterService`, in the current engine's world.
FPSCounterService& CreateFpsCounter() {
    engine::GameObject& object = RunningEngine("FPS_Counter").GetWorld().CreateObject("FPS_Counter");
    return object.AddComponent<FPSCounterService>();
}

/// The after-construction step of the cheats: "HideUI" also hides the runners' name tags, whose
/// class lives in the race's layer.
void HideNameTagsToo(CheatsService& cheats) {
    cheats.HideMoreUI = [] {
        engine::Engine* engine = engine::Engine::Current();
        if (!engine) return;
        for (gameplay::StickmanTag* tag : engine->GetWorld().FindObjectsOfType<gameplay::StickmanTag>(true)) {
            tag->Hide();
        }
    };
}

}  // namespace

void InitDiConfigurationModule::Configure(composition::RegistrationBlock& registrationBlock) {
    registrationBlock.ExportSingleton<engine::ApplicationUpdatedService>()
        .ExportSingleton<config::RemoteConfigsService>()
        .ExportSingleton<progression::GameSettingsModel>(&LoadModel<progression::GameSettingsModel>)
        .ExportSingleton<progression::CoinsModel>(&LoadModel<progression::CoinsModel>)
        .ExportSingleton<progression::SkinsModel>(&LoadModel<progression::SkinsModel>)
        .ExportSingleton<progression::ChestsModel>(&LoadModel<progression::ChestsModel>)
        .ExportSingleton<progression::PeriodicGiftModel>(&LoadModel<progression::PeriodicGiftModel>);

    registrationBlock.ExportInstance<FPSCounterService>(CreateFpsCounter());

    registrationBlock.ExportInstance<PlayerModelService>(CreatePlayerModelService());

    registrationBlock.ExportSingleton<composition::SocialSdkService>();

    registrationBlock.ExportSingleton<VantixService>();

    // Built with the container itself as its locator scope.
    registrationBlock.ExportSingleton<progression::StatService>();

    if (engine::ApplicationInfo::IsDevelopmentBuild()) {
        registrationBlock.ExportSingleton<CheatsService>(&HideNameTagsToo);
    }
}

void InitDiConfigurationModule::ForceCreateInstances(composition::Container& container) {
    container.Locate<composition::SocialSdkService>();

    // The statistics service looks the remote log up while it is built, so that one exists
    // before its own turn below.
    container.Locate<progression::StatService>();
    container.Locate<VantixService>();

    if (engine::ApplicationInfo::IsDevelopmentBuild()) container.Locate<CheatsService>();
}

}  // namespace app
