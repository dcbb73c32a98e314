#pragma once

namespace progression {

/// Registers the lobby's small screens with the component registry: "SettingsUI",
/// "CoinsCounterUI", "RewardMultiplyerUI", "EULAUI", "ProjectNameUI",
/// "BasicFeaturesDemoSceneLogic" and the lobby's wiring "LobbyScreens". Safe to call more than once.
void RegisterLobbyScreenComponents();

}  // namespace progression
