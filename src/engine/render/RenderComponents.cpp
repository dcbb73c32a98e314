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
namespace {
template <class T>
void RegisterOnce(ComponentRegistry& registry, const char* name) {
    if (!registry.Find(std::type_index(typeid(T)))) registry.Register<T>(name);
}
}  // namespace

void RegisterRenderComponents() {
    EnumNames<PrimitiveKind>::Set({{"Box", PrimitiveKind::Box},
                                   {"Sphere", PrimitiveKind::Sphere},
                                   {"Capsule", PrimitiveKind::Capsule},
                                   {"Cylinder", PrimitiveKind::Cylinder},
                                   {"Plane", PrimitiveKind::Plane},
                                   {"Cone", PrimitiveKind::Cone},
                                   {"RoundedBox", PrimitiveKind::RoundedBox}});

    ComponentRegistry& registry = ComponentRegistry::Global();
    RegisterOnce<MeshRenderer>(registry, "MeshRenderer");
    RegisterOnce<Camera>(registry, "Camera");
    RegisterOnce<DirectionalLight>(registry, "DirectionalLight");
    RegisterOnce<Fog>(registry, "Fog");
    RegisterOnce<TextMesh>(registry, "TextMesh");
    RegisterOnce<ColorMultiplier>(registry, "ColorMultiplier");
}

}  // namespace engine::render
