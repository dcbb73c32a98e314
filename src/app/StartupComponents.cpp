/*
 * Fills the global component registry with the types that scenes can name. `RegisterAllComponents`
 * calls the registration function of each engine module, then those of composition, gameplay,
 * progression and the application. `Program` calls it before creating its engine, so the types are
 * known before the first scene loads.
 */
#include "app/StartupComponents.h"

#include "app/AppComponents.h"
#include "app/BootstrapLoader.h"
#include "composition/DIService.h"
#include "engine/anim/AnimComponents.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponents.h"
#include "gameplay/BotComponents.h"
#include "gameplay/MovementComponents.h"
#include "gameplay/RaceScreenComponents.h"
#include "gameplay/SceneLogicComponents.h"
#include "gameplay/StickmanComponents.h"
#include "gameplay/TrackComponents.h"
#include "progression/ChestsComponents.h"
#include "progression/LobbyScreenComponents.h"
#include "progression/PeriodicGiftComponents.h"
#include "progression/SkinsShopComponents.h"
#include "progression/UtilComponents.h"

namespace app {

void RegisterStartupComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    // The registry is global and outlives a single `Program`; looking the name up first lets a
    // second call skip the registration.
    if (!registry.Find("BootstrapLoader")) registry.Register<BootstrapLoader>("BootstrapLoader");
}

void RegisterAllComponents() {
    // A module with new component types needs its registration function called in this list, or
    // scenes naming them depend on some other registration.
    engine::physics::RegisterPhysicsComponents();
    engine::anim::RegisterAnimComponents();
    engine::ui::RegisterUiComponents();
    engine::render::RegisterRenderComponents();
    composition::RegisterCompositionComponents();
    gameplay::RegisterMovementComponents();
    gameplay::RegisterBotComponents();
    gameplay::RegisterRaceScreenComponents();
    gameplay::RegisterStickmanComponents();
    gameplay::RegisterTrackComponents();
    gameplay::RegisterSceneLogicComponents();
    progression::RegisterLobbyScreenComponents();
    progression::RegisterChestsComponents();
    progression::RegisterPeriodicGiftComponents();
    progression::RegisterSkinsShopComponents();
    progression::RegisterUtilComponents();
    RegisterAppComponents();
    RegisterStartupComponents();
}

}  // namespace app
