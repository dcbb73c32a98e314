#pragma once

namespace engine::render {

/// Registers the render component types and the shape names with the global registry, so scene
/// files can name them: MeshRenderer, Camera, DirectionalLight, Fog, TextMesh, ColorMultiplier.
/// Calling it again does nothing.
void RegisterRenderComponents();

}  // namespace engine::render
