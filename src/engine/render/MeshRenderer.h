#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"
#include "engine/core/PropertyTarget.h"
#include "engine/render/RenderList.h"

namespace engine::render {

/// Draws one primitive shape at its object's place, in a colour, optionally with a round shadow
/// on the surface below it. Property: "Color".
///
/// A renderer may follow another object of its figure instead, as a skinned part follows its
/// bone: `Bone` is a path of child names ("Skeleton/Hips/Head") looked up from the renderer's
/// object, then from each of its ancestors in turn, so renderers of several looks can share one
/// animated skeleton and an object can hold several renderers. `Offset` and `Rotation` place the
/// shape relative to the object it follows. A bone that is not found leaves the shape at its
/// own object.
class MeshRenderer final : public Component, public NamedProperties<MeshRenderer> {
public:
    /// The furthest a surface may lie below a shadow caster and still catch its shadow.
    static constexpr float ShadowReach = 50.0f;
    /// The opacity of a shadow whose caster stands on its surface.
    static constexpr float ShadowOpacity = 0.5f;
    /// The height above the surface at which a shadow has faded to half its opacity.
    static constexpr float ShadowFadeHeight = 2.0f;

    /// The primitive drawn.
    PrimitiveKind Shape = PrimitiveKind::Box;
    /// The primitive's extent along its own axes (see `MeshItem::Size`); no side is negative.
    Vector3 Size{1.0f};
    /// A rounded box's corner radius (the render list keeps it within half the shortest side).
    float CornerRadius = 0.1f;
    /// The colour; its alpha below 1 draws the mesh as transparent, at 0 not at all.
    engine::Color Color;
    /// Shaded by the scene's directional light (else drawn in its flat colour).
    bool Lit = true;
    /// Whether a round shadow lies on the surface below the object. An invisible renderer (alpha 0)
    /// still casts it, so a figure can carry a caster of its own size.
    bool CastsShadow = false;
    /// The object followed, as a path of child names (empty: the renderer's own object).
    std::string Bone;
    /// The shape's position relative to the object followed, in its units.
    Vector3 Offset{0.0f};
    /// The shape's rotation relative to the object followed.
    Quaternion Rotation{1.0f, 0.0f, 0.0f, 0.0f};

    /// The transform the shape follows: the bone when found, else the renderer's own object's.
    const Transform& Followed() const;
    /// The shape's local-to-world matrix (without its size).
    Matrix4 ShapeToWorld() const;

    /// Refuses a negative or non-finite size or corner radius.
    void CheckFields() const;

    /// Scene-file fields: "Shape", "Size", "CornerRadius", "Color", "Lit", "CastsShadow", "Bone",
    /// "Offset", "Rotation".
    static void Describe(FieldList<MeshRenderer>& fields);
    /// Properties: "Color".
    static void Describe(PropertyList<MeshRenderer>& properties);
};

}  // namespace engine::render
