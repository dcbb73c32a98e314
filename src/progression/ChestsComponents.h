#pragma once

namespace progression {

/// Registers the chests window, its chest tile and the key slots under their class names (once).
void RegisterChestsComponents();

}  // namespace progression
