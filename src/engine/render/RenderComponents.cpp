/*
 * Makes the render components and the primitive shapes known by name. The shape names go into a
 * table of their own, since `PrimitiveKind` is an enum and not a component; the component types go
 * into the global registry.
 */
#include "engine/render/RenderComponents.h"

#include <typeindex>

#include "engine/core/ComponentRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/ColorMultiplier.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Fog.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"

namespace engine::render {
void RegisterRenderComponents() {
    // These strings are the spellings for the "Shape" field of `MeshRenderer`, so a new primitive
    // needs an entry here and a changed string breaks scene files that use the old one.
    EnumNames<PrimitiveKind>::Set({{"Box", PrimitiveKind::Box},
                                   {"Sphere", PrimitiveKind::Sphere},
                                   {"Capsule", PrimitiveKind::Capsule},
                                   {"Cylinder", PrimitiveKind::Cylinder},
                                   {"Plane", PrimitiveKind::Plane},
                                   {"Cone", PrimitiveKind::Cone},
                                   {"RoundedBox", PrimitiveKind::RoundedBox}});

    ComponentRegistry& registry = ComponentRegistry::Global();
    registry.RegisterOnce<MeshRenderer>("MeshRenderer");
    registry.RegisterOnce<Camera>("Camera");
    registry.RegisterOnce<DirectionalLight>("DirectionalLight");
    registry.RegisterOnce<Fog>("Fog");
    registry.RegisterOnce<TextMesh>("TextMesh");
    registry.RegisterOnce<ColorMultiplier>("ColorMultiplier");
}

}  // namespace engine::render
