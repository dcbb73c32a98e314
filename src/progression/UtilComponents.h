#pragma once

namespace progression {

/// Registers the screen-fitting and frame-rate components with the engine's component registry
/// (once; later calls do nothing): "SafeScreenHelper" and "FPSCounterService".
void RegisterUtilComponents();

}  // namespace progression
