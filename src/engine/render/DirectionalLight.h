#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"

namespace engine::render {

/// The light of a scene, coming from far away in one direction, plus the ambient light that
/// reaches every face. The first active, enabled one in world order lights the scene.
class DirectionalLight final : public Component {
public:
    /// The direction the light travels in (any length but zero; the render list normalises it).
    Vector3 Direction{-0.3f, -1.0f, 0.4f};
    engine::Color Color{1.0f, 0.97f, 0.92f, 1.0f};
    /// A factor on `Color`, not negative.
    float Intensity = 1.0f;
    engine::Color Ambient{0.45f, 0.47f, 0.52f, 1.0f};

    /// Refuses a zero or non-finite direction and a negative intensity.
    void CheckFields() const;

    /// Scene-file fields: "Direction", "Color", "Intensity", "Ambient".
    static void Describe(FieldList<DirectionalLight>& fields);
};

}  // namespace engine::render
