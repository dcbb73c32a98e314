#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"

namespace engine::render {

/// Linear distance fog for the scene: nothing before `Start`, full `Color` from `End` on. The
/// first active, enabled one in world order applies; with none the scene has no fog.
class Fog final : public Component {
public:
    engine::Color Color{0.8f, 0.9f, 1.0f, 1.0f};
    /// Distances from the camera, 0 <= Start < End.
    float Start = 30.0f;
    float End = 120.0f;

    /// Refuses negative or non-finite distances and `End` not beyond `Start`.
    void CheckFields() const;

    /// Scene-file fields: "Color", "Start", "End".
    static void Describe(FieldList<Fog>& fields);
};

}  // namespace engine::render
