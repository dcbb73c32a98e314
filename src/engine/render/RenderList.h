#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Billboards.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace engine::render {

/// The shapes a mesh renderer draws. Each is made once by the renderer, at unit size around the
/// object's origin, and scaled by the renderer's size.
enum class PrimitiveKind { Box, Sphere, Capsule, Cylinder, Plane, Cone, RoundedBox };

/// One mesh to draw.
struct MeshItem {
    PrimitiveKind Kind = PrimitiveKind::Box;
    /// The object's local-to-world matrix (without `Size`).
    Matrix4 World{1.0f};
    /// The primitive's extent along its own axes: a box's sides; a sphere's, capsule's,
    /// cylinder's and cone's diameter in x and z and height in y; a plane's sides in x and z.
    Vector3 Size{1.0f};
    /// A rounded box's corner radius (other kinds ignore it).
    float CornerRadius = 0.0f;
    /// The renderer's colour times every colour multiplier above it.
    Color Colour;
    /// Lit by the directional light (else drawn in its flat colour).
    bool Lit = true;
    /// The object the renderer is on.
    const GameObject* Object = nullptr;
};

/// The round shadow disc under a shadow-casting renderer, lying on the surface below it.
struct ShadowItem {
    /// Right below the caster, at the height of the surface's top: draw it lifted a little or
    /// with a depth offset, so that it does not fight with the surface.
    Vector3 Center{0.0f};
    float Radius = 0.5f;
    /// 0..1: fades as the caster rises above the surface.
    float Opacity = 0.5f;
};

/// What the camera sees from where.
struct CameraItem {
    Vector3 Position{0.0f, 1.0f, -10.0f};
    Quaternion Rotation{1.0f, 0.0f, 0.0f, 0.0f};
    /// Vertical field of view in degrees.
    float FieldOfView = 60.0f;
    float Near = 0.3f;
    float Far = 1000.0f;
    /// The background: a flat colour, or a vertical gradient from `SkyBottom` at the horizon
    /// to `SkyTop` above when `Sky` is set.
    Color ClearColour{0.19f, 0.30f, 0.47f, 1.0f};
    bool Sky = false;
    Color SkyTop{0.35f, 0.62f, 0.95f, 1.0f};
    Color SkyBottom{0.80f, 0.91f, 1.0f, 1.0f};

    /// The world-to-camera matrix (the camera looks down its +z axis, +y up, +x to the right).
    Matrix4 View() const;
    /// The perspective projection for a viewport of `aspect` = width / height (1 when not
    /// positive): camera +z goes into the screen, to depth -1 at `Near` and 1 at `Far`
    /// (OpenGL's clip space). Together with `View` it shows the world's +x to the right when
    /// looking along +z, so a face wound counter-clockwise seen from its outside (by the
    /// right-hand rule) appears clockwise on screen.
    Matrix4 Projection(float aspect) const;
};

/// The scene's directional light.
struct LightItem {
    /// The direction the light travels in (normalised).
    Vector3 Direction{-0.3f, -1.0f, 0.4f};
    Color Colour{1.0f, 0.97f, 0.92f, 1.0f};
    float Intensity = 1.0f;
    /// Light that reaches every face.
    Color Ambient{0.45f, 0.47f, 0.52f, 1.0f};
};

/// Linear distance fog.
struct FogItem {
    bool Enabled = false;
    Color Colour{0.8f, 0.9f, 1.0f, 1.0f};
    float Start = 30.0f;
    float End = 120.0f;
};

/// Text placed in the world, facing the camera.
struct TextItem {
    std::string Text;
    /// The centre of the text's baseline, in the world.
    Vector3 Position{0.0f};
    /// The height of a line in world units.
    float Size = 0.5f;
    Color Colour;
};

/// Everything a frame draws, built from the world; the renderer draws only this. Opaque meshes
/// come in world order (scenes in load order, objects depth-first in hierarchy order);
/// transparent ones (alpha below 1) are sorted back to front from the camera, ties in world order.
/// Fully transparent meshes, inactive objects and disabled renderers are left out.
struct RenderList {
    /// False when no enabled camera is active: the renderer clears to the camera's defaults.
    bool HasCamera = false;
    CameraItem Camera;
    LightItem Light;
    FogItem Fog;
    std::vector<MeshItem> Opaque;
    std::vector<MeshItem> Transparent;
    std::vector<ShadowItem> Shadows;
    std::vector<TextItem> Texts;
    /// Particles and other camera-facing squares (from every `BillboardSource`).
    std::vector<Billboard> Particles;

    /// Empties every list, keeping their storage (a list is rebuilt every frame).
    void Clear();
};

/// Fills `list` from what the loaded scenes of `world` look like now.
void BuildRenderList(const World& world, RenderList& list);

}  // namespace engine::render
