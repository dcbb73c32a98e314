#pragma once

namespace progression {

/// Registers the gift button and the gift window with the engine's component registry under
/// their class names ("PeriodicGiftUI", "OpenPeriodicGiftUI"), so scenes and templates can hold
/// them; calling it again changes nothing.
void RegisterPeriodicGiftComponents();

}  // namespace progression
