/*
 * Turns an object toward its source each late step, choosing a substitute up direction where the
 * wanted one cannot fix the roll.
 */
#include "engine/anim/LookAtConstraint.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/FieldCodec.h"
#include "engine/core/Transform.h"

namespace engine::anim {

void LookAtConstraint::LateUpdate() {
    if (!Active || !Source) return;
    const Vector3 direction = Source->Position() - GetTransform().Position();
    // A direction this short cannot be normalized reliably, so the rotation stays as it was.
    if (glm::length(direction) < 1e-6f) return;
    Vector3 up = WorldUpObject ? WorldUpObject->Up() : WorldUp;
    // Looking along the up direction leaves the roll open: any other axis settles it.
    const Vector3 forward = glm::normalize(direction);
    // The zero-length test comes first because normalizing a zero `up` gives no usable vector.
    // Looking straight up with `WorldUp` at +Y gives a zero cross product, so +Z is used; looking
    // along Z falls back to +X.
    if (glm::length(up) < 1e-6f || glm::length(glm::cross(forward, glm::normalize(up))) < 1e-4f) {
        up = std::abs(forward.z) < 0.9f ? Vector3(0, 0, 1) : Vector3(1, 0, 0);
    }
    GetTransform().LookAt(Source->Position(), up);
}

void LookAtConstraint::Describe(FieldList<LookAtConstraint>& fields) {
    fields.Field("Source", &LookAtConstraint::Source)
        .Field("WorldUp", &LookAtConstraint::WorldUp)
        .Field("WorldUpObject", &LookAtConstraint::WorldUpObject)
        .Field("Active", &LookAtConstraint::Active);
}

}  // namespace engine::anim
