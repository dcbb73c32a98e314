#pragma once

namespace gameplay {

/// Registers the runner components under the names templates use: "PlayerStickmanController",
/// "BotStickmanController", "StickmanTag". Calling it again does nothing.
void RegisterStickmanComponents();

}  // namespace gameplay
