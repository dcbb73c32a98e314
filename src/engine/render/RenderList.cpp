#include "engine/render/RenderList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <typeinfo>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/ColorMultiplier.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Fog.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"

namespace engine::render {

Matrix4 CameraItem::View() const {
    // The camera's placement is a rotation and a translation, whose inverse is the transposed
    // rotation applied after moving the camera to the origin.
    const glm::mat3 inverse = glm::transpose(glm::mat3_cast(Rotation));
    Matrix4 view(inverse);
    view[3] = Vector4(-(inverse * Position), 1.0f);
    return view;
}

Matrix4 CameraItem::Projection(float aspect) const {
    if (!(aspect > 0.0f) || !std::isfinite(aspect)) aspect = 1.0f;
    return glm::perspectiveLH_NO(glm::radians(FieldOfView), aspect, Near, Far);
}

void RenderList::Clear() {
    HasCamera = false;
    Camera = {};
    Light = {};
    Fog = {};
    Opaque.clear();
    Transparent.clear();
    Shadows.clear();
    Texts.clear();
    Particles.clear();
}

namespace {

/// An object still to visit, with the product of the colour multipliers above it.
struct Pending {
    const GameObject* Object;
    Color Tint;
};

/// The world bounds of a mesh a shadow can fall on.
struct Surface {
    Vector3 Min;
    Vector3 Max;
    const GameObject* Object;
};

/// A renderer that casts a shadow, at its object's world position.
struct Caster {
    Vector3 Position;
    float Radius;
    const GameObject* Object;
};

/// A transparent mesh's distance from the camera (squared) and its place in world order.
struct SortKey {
    float Distance;
    std::uint32_t Index;
};

/// The working storage of a build, kept between builds so that a steady scene allocates nothing.
struct Scratch {
    std::vector<Pending> Stack;
    std::vector<Surface> Surfaces;
    std::vector<Caster> Casters;
    std::vector<SortKey> Keys;
    std::vector<MeshItem> Sorted;
};

Scratch& ThreadScratch() {
    thread_local Scratch scratch;
    return scratch;
}

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

bool CatchesShadows(PrimitiveKind kind) {
    return kind == PrimitiveKind::Box || kind == PrimitiveKind::RoundedBox || kind == PrimitiveKind::Plane ||
           kind == PrimitiveKind::Cylinder;
}

/// The axis-aligned world bounds of a mesh's primitive (a plane has no thickness).
Surface BoundsOf(const MeshItem& item) {
    Vector3 half = item.Size * 0.5f;
    if (item.Kind == PrimitiveKind::Plane) half.y = 0.0f;
    const Vector3 center(item.World[3]);
    Vector3 extent(0.0f);
    for (int axis = 0; axis < 3; ++axis) extent += glm::abs(Vector3(item.World[axis])) * half[axis];
    return {center - extent, center + extent, item.Object};
}

/// How strong the shadow of a caster `height` units above its surface is.
float ShadowOpacityAt(float height) {
    return MeshRenderer::ShadowOpacity / (1.0f + height / MeshRenderer::ShadowFadeHeight);
}

/// Everything a build gathers in one walk over the world.
class Builder {
public:
    Builder(RenderList& list, Scratch& scratch) : _list(list), _scratch(scratch) {}

    void Walk(const Scene& scene) {
        auto& stack = _scratch.Stack;
        const auto& roots = scene.RootObjects();
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, Color{}});
        while (!stack.empty()) {
            const Pending pending = stack.back();
            stack.pop_back();
            const GameObject& object = *pending.Object;
            if (!object.ActiveInHierarchy() || object.IsDestroyed()) continue;  // and so is all below it
            const Color tint = Visit(object, pending.Tint);
            const auto& children = object.GetTransform().Children();
            for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({&(*it)->Owner(), tint});
        }
    }

    void Finish() {
        if (_camera) {
            const Transform& transform = _camera->GetTransform();
            CameraItem& item = _list.Camera;
            _list.HasCamera = true;
            item.Position = transform.Position();
            item.Rotation = transform.Rotation();
            item.FieldOfView = _camera->FieldOfView;
            item.Near = _camera->Near;
            item.Far = _camera->Far;
            item.ClearColour = _camera->ClearColor;
            item.Sky = _camera->Sky;
            item.SkyTop = _camera->SkyTop;
            item.SkyBottom = _camera->SkyBottom;
        }
        if (_light) {
            const float length = glm::length(_light->Direction);
            if (length > 1e-6f && std::isfinite(length)) _list.Light.Direction = _light->Direction / length;
            _list.Light.Colour = _light->Color;
            _list.Light.Intensity = _light->Intensity;
            _list.Light.Ambient = _light->Ambient;
        }
        if (_fog) {
            _list.Fog.Enabled = true;
            _list.Fog.Colour = _fog->Color;
            _list.Fog.Start = _fog->Start;
            _list.Fog.End = _fog->End;
        }
        _list.Texts.resize(_texts);
        SortTransparent();
        CastShadows();
    }

private:
    /// Collects what one active object shows; returns the tint its children inherit.
    Color Visit(const GameObject& object, Color tint) {
        const auto& components = object.Components();
        for (const auto& held : components) {
            const Component& component = *held;
            if (typeid(component) == typeid(ColorMultiplier) && Counts(component)) {
                tint = Multiply(tint, static_cast<const ColorMultiplier&>(component).Color);
            }
        }
        for (const auto& held : components) {
            const Component& component = *held;
            if (!Counts(component)) continue;
            const std::type_info& type = typeid(component);
            if (type == typeid(MeshRenderer)) {
                AddMesh(object, static_cast<const MeshRenderer&>(component), tint);
            } else if (type == typeid(Camera)) {
                const auto& camera = static_cast<const Camera&>(component);
                if (!_camera || camera.Depth > _camera->Depth) _camera = &camera;
            } else if (type == typeid(DirectionalLight)) {
                if (!_light) _light = &static_cast<const DirectionalLight&>(component);
            } else if (type == typeid(Fog)) {
                if (!_fog) _fog = &static_cast<const Fog&>(component);
            } else if (type == typeid(TextMesh)) {
                AddText(object, static_cast<const TextMesh&>(component), tint);
            } else if (type != typeid(ColorMultiplier)) {
                if (const auto* source = dynamic_cast<const BillboardSource*>(&component)) {
                    source->AppendBillboards(_list.Particles);
                }
            }
        }
        return tint;
    }

    static bool Counts(const Component& component) { return component.Enabled() && !component.IsDestroyed(); }

    void AddMesh(const GameObject& object, const MeshRenderer& renderer, const Color& tint) {
        const Color colour = Multiply(renderer.Color, tint);
        if (!(colour.a > 0.0f)) return;
        MeshItem item;
        item.Kind = renderer.Shape;
        item.World = object.GetTransform().LocalToWorld();
        item.Size = renderer.Size;
        item.CornerRadius =
            std::clamp(renderer.CornerRadius, 0.0f, 0.5f * std::min({item.Size.x, item.Size.y, item.Size.z}));
        item.Colour = colour;
        item.Lit = renderer.Lit;
        item.Object = &object;
        if (CatchesShadows(item.Kind)) _scratch.Surfaces.push_back(BoundsOf(item));
        if (renderer.CastsShadow) {
            const float width = std::abs(item.Size.x) * glm::length(Vector3(item.World[0]));
            const float depth = std::abs(item.Size.z) * glm::length(Vector3(item.World[2]));
            _scratch.Casters.push_back({Vector3(item.World[3]), 0.5f * std::max(width, depth), &object});
        }
        (colour.a < 1.0f ? _list.Transparent : _list.Opaque).push_back(item);
    }

    void AddText(const GameObject& object, const TextMesh& text, const Color& tint) {
        const Color colour = Multiply(text.Color, tint);
        if (text.Text.empty() || !(colour.a > 0.0f)) return;
        // Items past the count are kept from the last build, so their strings' storage is reused.
        if (_texts == _list.Texts.size()) _list.Texts.emplace_back();
        TextItem& item = _list.Texts[_texts++];
        item.Text = text.Text;
        item.Position = object.GetTransform().Position();
        item.Size = text.Size;
        item.Colour = colour;
    }

    /// Back to front from the camera; equal distances keep world order.
    void SortTransparent() {
        auto& meshes = _list.Transparent;
        if (meshes.size() < 2) return;
        auto& keys = _scratch.Keys;
        const Vector3 eye = _list.Camera.Position;
        for (std::size_t i = 0; i < meshes.size(); ++i) {
            const Vector3 offset = Vector3(meshes[i].World[3]) - eye;
            keys.push_back({glm::dot(offset, offset), static_cast<std::uint32_t>(i)});
        }
        std::sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
            return a.Distance != b.Distance ? a.Distance > b.Distance : a.Index < b.Index;
        });
        auto& sorted = _scratch.Sorted;
        for (const SortKey& key : keys) sorted.push_back(meshes[key.Index]);
        meshes.assign(sorted.begin(), sorted.end());
    }

    /// A disc on the highest surface top at or below each caster, within reach; the caster's own
    /// object and what is below it (a figure's feet) catch none of its shadow.
    void CastShadows() {
        constexpr float tolerance = 1e-3f;  // a caster standing on its surface may sink a little
        for (const Caster& caster : _scratch.Casters) {
            const Vector3& at = caster.Position;
            float top = -std::numeric_limits<float>::infinity();
            for (const Surface& surface : _scratch.Surfaces) {
                const bool under =
                    at.x >= surface.Min.x && at.x <= surface.Max.x && at.z >= surface.Min.z && at.z <= surface.Max.z;
                const float y = surface.Max.y;
                if (!under || y > at.y + tolerance || at.y - y > MeshRenderer::ShadowReach || y <= top) continue;
                if (surface.Object->GetTransform().IsChildOf(caster.Object->GetTransform())) continue;
                top = y;
            }
            if (top == -std::numeric_limits<float>::infinity()) continue;
            _list.Shadows.push_back({{at.x, top, at.z}, caster.Radius, ShadowOpacityAt(std::max(0.0f, at.y - top))});
        }
    }

    RenderList& _list;
    Scratch& _scratch;
    const Camera* _camera = nullptr;
    const DirectionalLight* _light = nullptr;
    const Fog* _fog = nullptr;
    std::size_t _texts = 0;
};

}  // namespace

void BuildRenderList(const World& world, RenderList& list) {
    Scratch& scratch = ThreadScratch();
    scratch.Stack.clear();
    scratch.Surfaces.clear();
    scratch.Casters.clear();
    scratch.Keys.clear();
    scratch.Sorted.clear();

    list.HasCamera = false;
    list.Camera = {};
    list.Light = {};
    list.Fog = {};
    list.Opaque.clear();
    list.Transparent.clear();
    list.Shadows.clear();
    list.Particles.clear();  // texts are overwritten in place instead (see AddText)

    Builder builder(list, scratch);
    for (const auto& scene : world.LoadedScenes()) builder.Walk(*scene);
    builder.Walk(world.PersistentScene());
    builder.Finish();
}

}  // namespace engine::render
