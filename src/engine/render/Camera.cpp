/*
 * Refuses lens values that give no usable perspective, and binds the camera's members to their
 * scene-file names.
 */
#include "engine/render/Camera.h"

#include "engine/core/FieldCodec.h"
#include "engine/render/FieldChecks.h"

namespace engine::render {

void Camera::CheckFields() const {
    // Finiteness comes first because NaN would pass both range comparisons below.
    detail::RequireFinite("FieldOfView", FieldOfView);
    if (FieldOfView <= 0.0f || FieldOfView >= 180.0f) {
        detail::Refuse("FieldOfView", "must be above 0 and below 180 degrees, got " + std::to_string(FieldOfView));
    }
    detail::RequireFinite("Near", Near);
    detail::RequireFinite("Far", Far);
    detail::RequireFinite("Depth", Depth);
    if (Near <= 0.0f) detail::Refuse("Near", "must be above 0, got " + std::to_string(Near));
    // Near is finite and positive by now, so this also keeps Far positive. Equal planes are
    // refused too, as the projection divides by their distance.
    if (Far <= Near) {
        detail::Refuse("Far", "must be beyond Near (" + std::to_string(Near) + "), got " + std::to_string(Far));
    }
}

void Camera::Describe(FieldList<Camera>& fields) {
    fields.Field("FieldOfView", &Camera::FieldOfView)
        .Field("Near", &Camera::Near)
        .Field("Far", &Camera::Far)
        .Field("Depth", &Camera::Depth)
        .Field("ClearColor", &Camera::ClearColor)
        .Field("Sky", &Camera::Sky)
        .Field("SkyTop", &Camera::SkyTop)
        .Field("SkyBottom", &Camera::SkyBottom);
}

}  // namespace engine::render
