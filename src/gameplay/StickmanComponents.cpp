/*
 * Enters the player's runner, the bot's runner and the name tag in the global registry under their
 * template names, which must happen before those templates are instantiated.
 */
#include "gameplay/StickmanComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodec.h"
#include "gameplay/BotStickmanController.h"
#include "gameplay/PlayerStickmanController.h"
#include "gameplay/StickmanTag.h"

namespace gameplay {

void RegisterStickmanComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    registry.RegisterOnce<PlayerStickmanController>("PlayerStickmanController");
    registry.RegisterOnce<BotStickmanController>("BotStickmanController");
    registry.RegisterOnce<StickmanTag>("StickmanTag");
}

}  // namespace gameplay
