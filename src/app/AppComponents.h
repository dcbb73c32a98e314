#pragma once

namespace app {

/// Registers the application's scene components with `engine::ComponentRegistry::Global()`
/// under the names scene files use ("PlayerModelService"). Calling it again does nothing.
void RegisterAppComponents();

}  // namespace app
