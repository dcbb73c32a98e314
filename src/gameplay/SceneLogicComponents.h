#pragma once

namespace gameplay {

/// Registers the scene logic components under the names scenes use: "GameSceneLogic",
/// "LobbySceneLogic". Calling it again does nothing.
void RegisterSceneLogicComponents();

}  // namespace gameplay
