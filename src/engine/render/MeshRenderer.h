#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"
#include "engine/core/PropertyTarget.h"
#include "engine/render/RenderList.h"

namespace engine::render {

/// Draws one primitive shape at its object's place, in a colour, optionally with a round shadow
/// on the surface below it. Property: "Color".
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
    /// Whether a round shadow lies on the surface below the object.
    bool CastsShadow = false;

    /// Refuses a negative or non-finite size or corner radius.
    void CheckFields() const;

    /// Scene-file fields: "Shape", "Size", "CornerRadius", "Color", "Lit", "CastsShadow".
    static void Describe(FieldList<MeshRenderer>& fields);
    /// Properties: "Color".
    static void Describe(PropertyList<MeshRenderer>& properties);
};

}  // namespace engine::render
