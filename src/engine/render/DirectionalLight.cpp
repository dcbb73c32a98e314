/*
 * Refuses a light without a usable direction or with a negative intensity, and binds its
 * scene-file fields.
 */
#include "engine/render/DirectionalLight.h"

#include <glm/geometric.hpp>

#include "engine/core/FieldCodec.h"
#include "engine/render/FieldChecks.h"

namespace engine::render {

void DirectionalLight::CheckFields() const {
    for (int axis = 0; axis < 3; ++axis) detail::RequireFinite("Direction", Direction[axis]);
    // The length is compared with a small limit, not with zero, because `BuildRenderList` divides
    // by it.
    if (glm::length(Direction) < 1e-6f) detail::Refuse("Direction", "must not be zero");
    detail::RequireNotNegative("Intensity", Intensity);
}

void DirectionalLight::Describe(FieldList<DirectionalLight>& fields) {
    fields.Field("Direction", &DirectionalLight::Direction)
        .Field("Color", &DirectionalLight::Color)
        .Field("Intensity", &DirectionalLight::Intensity)
        .Field("Ambient", &DirectionalLight::Ambient);
}

}  // namespace engine::render
