/*
 * Enters the game and lobby logic classes in the global registry, so that scene loading can find
 * them by name.
 */
#include "gameplay/SceneLogicComponents.h"

#include <typeindex>

#include "engine/core/ComponentRegistry.h"
#include "gameplay/GameSceneLogic.h"
#include "gameplay/LobbySceneLogic.h"

namespace gameplay {

void RegisterSceneLogicComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    registry.RegisterOnce<GameSceneLogic>("GameSceneLogic");
    registry.RegisterOnce<LobbySceneLogic>("LobbySceneLogic");
}

}  // namespace gameplay
