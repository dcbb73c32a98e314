/*
 * Enters the lobby's component classes in the global registry, each under a text name.
 */
#include "progression/LobbyScreenComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "progression/BasicFeaturesDemoSceneLogic.h"
#include "progression/CoinsCounterUI.h"
#include "progression/EULAUI.h"
#include "progression/LobbyScreens.h"
#include "progression/ProjectNameUI.h"
#include "progression/RewardMultiplyerUI.h"
#include "progression/SettingsUI.h"

namespace progression {

// The strings are the registry's keys and do not follow the class names by themselves: after
// renaming a class, keep its string unless whatever looks the component up by that name changes
// too.
void RegisterLobbyScreenComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    registry.RegisterOnce<SettingsUI>("SettingsUI");
    registry.RegisterOnce<CoinsCounterUI>("CoinsCounterUI");
    registry.RegisterOnce<RewardMultiplyerUI>("RewardMultiplyerUI");
    registry.RegisterOnce<EULAUI>("EULAUI");
    registry.RegisterOnce<ProjectNameUI>("ProjectNameUI");
    registry.RegisterOnce<BasicFeaturesDemoSceneLogic>("BasicFeaturesDemoSceneLogic");
    registry.RegisterOnce<LobbyScreens>("LobbyScreens");
}

}  // namespace progression
