#pragma once

namespace app {

/// Registers the program's start-up components ("BootstrapLoader") with
/// `engine::ComponentRegistry::Global()`. Calling it again does nothing.
void RegisterStartupComponents();

/// Registers every component type the game's scenes may name: the engine modules', the
/// composition's, the application's and the start-up ones. Calling it again does nothing.
void RegisterAllComponents();

}  // namespace app
