/*
 * Enters both bot component types in the process-wide registry, each under its class name, which
 * scene and template data must spell identically.
 */
#include "gameplay/BotComponents.h"

#include <typeindex>

#include "engine/core/ComponentRegistry.h"
#include "gameplay/BotMoveController.h"
#include "gameplay/BotMovePoint.h"

namespace gameplay {

void RegisterBotComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    registry.RegisterOnce<BotMovePoint>("BotMovePoint");
    registry.RegisterOnce<BotMoveController>("BotMoveController");
}

}  // namespace gameplay
