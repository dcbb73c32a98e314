#include "app/InitDiConfigurationModule.h"

#include "progression/PlayerModelService.h"
#include "composition/SocialSdkService.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "progression/ChestsModel.h"
#include "progression/CoinsModel.h"
#include "progression/GameSettingsModel.h"
#include "progression/PeriodicGiftModel.h"
#include "progression/SkinsModel.h"
#include "util/Errors.h"

namespace app {

using progression::PlayerModelService;
namespace {

/// The after-construction step of a progress model: read it from the preference store.
template <class Model>
void LoadModel(Model& model) {
    model.Load();
}

/// A new kept object holding an awake `PlayerModelService`, in the current engine's world.
PlayerModelService& CreatePlayerModelService() {
    engine::Engine* engine = engine::Engine::Current();
    if (!engine) {
        throw util::InvalidOperationException("The PlayerModelService object needs a running engine to live in");
    }
    engine::GameObject& object = engine->GetWorld().CreateObject("PlayerModelService");
    return object.AddComponent<PlayerModelService>();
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

    // FPSCounterService joins here, with the debug tools.

    registrationBlock.ExportInstance<PlayerModelService>(CreatePlayerModelService());

    registrationBlock.ExportSingleton<composition::SocialSdkService>();

    // VantixService and StatService join here, then CheatsService for development builds only
    // (engine::ApplicationInfo::IsDevelopmentBuild()), with the analytics and debug tools.
}

void InitDiConfigurationModule::ForceCreateInstances(composition::Container& container) {
    container.Locate<composition::SocialSdkService>();

    // StatService and VantixService are created here, then CheatsService in development builds,
    // once they join the registrations above.
}

}  // namespace app
