#pragma once

namespace progression {

/// Registers the lobby's small screens with the component registry: "SettingsUI",
/// "CoinsCounterUI", "RewardMultiplyerUI", "EULAUI", "ProjectNameUI" and
/// "BasicFeaturesDemoSceneLogic". Safe to call more than once.
void RegisterLobbyScreenComponents();

}  // namespace progression
