/*
 * Checks a mesh's dimensions and binds its members, all as scene-file fields but only the colour
 * as a property.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/FieldCodec.h"
#include "engine/render/FieldChecks.h"

namespace engine::render {

void MeshRenderer::CheckFields() const {
    // Each axis is checked; zero passes, so (1, 0, 1) is accepted and (1, -1, 1) refused.
    detail::RequireNotNegative("Size", Size);
    detail::RequireNotNegative("CornerRadius", CornerRadius);
}

void MeshRenderer::Describe(FieldList<MeshRenderer>& fields) {
    fields.Field("Shape", &MeshRenderer::Shape)
        .Field("Size", &MeshRenderer::Size)
        .Field("CornerRadius", &MeshRenderer::CornerRadius)
        .Field("Color", &MeshRenderer::Color)
        .Field("Lit", &MeshRenderer::Lit)
        .Field("CastsShadow", &MeshRenderer::CastsShadow);
}

void MeshRenderer::Describe(PropertyList<MeshRenderer>& properties) { properties.Field("Color", &MeshRenderer::Color); }

}  // namespace engine::render
