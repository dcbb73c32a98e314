#pragma once

namespace gameplay {

/// Registers the race screens with the global component registry, so scene files can name them:
/// GameplayUI, CountdownTimer, Timer, WinUI, LoseUI. Calling it again does nothing.
void RegisterRaceScreenComponents();

}  // namespace gameplay
