#include "engine/render/MeshRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/FieldChecks.h"

namespace engine::render {

void MeshRenderer::CheckFields() const {
    detail::RequireNotNegative("Size", Size);
    detail::RequireNotNegative("CornerRadius", CornerRadius);
}

void MeshRenderer::Describe(FieldList<MeshRenderer>& fields) {
    fields.Field("Shape", &MeshRenderer::Shape)
        .Field("Size", &MeshRenderer::Size)
        .Field("CornerRadius", &MeshRenderer::CornerRadius)
        .Field("Color", &MeshRenderer::Color)
        .Field("Lit", &MeshRenderer::Lit)
        .Field("CastsShadow", &MeshRenderer::CastsShadow)
        .Field("Bone", &MeshRenderer::Bone)
        .Field("Offset", &MeshRenderer::Offset)
        .Field("Rotation", &MeshRenderer::Rotation);
}

const Transform& MeshRenderer::Followed() const {
    const Transform& own = Owner().GetTransform();
    if (Bone.empty()) return own;
    for (const Transform* at = &own; at; at = at->Parent()) {
        if (const Transform* bone = at->Find(Bone)) return *bone;
    }
    return own;
}

Matrix4 MeshRenderer::ShapeToWorld() const {
    const Matrix4& followed = Followed().LocalToWorld();
    if (Offset == Vector3(0.0f) && Rotation == IdentityRotation()) return followed;
    return followed * glm::translate(Matrix4(1.0f), Offset) * glm::mat4_cast(Rotation);
}

void MeshRenderer::Describe(PropertyList<MeshRenderer>& properties) { properties.Field("Color", &MeshRenderer::Color); }

}  // namespace engine::render
