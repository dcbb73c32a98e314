#pragma once

namespace gameplay {

/// Registers the bots' component types (`BotMovePoint`, `BotMoveController`) with the engine's
/// component registry, under the names scene and template files use. A second call does nothing.
void RegisterBotComponents();

}  // namespace gameplay
