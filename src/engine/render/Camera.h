#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"

namespace engine::render {

/// A perspective view of the world from its object, looking along the object's forward (+z)
/// axis. The scene's active camera is the enabled one on an active object with the highest
/// `Depth`; of equal depths the first in world order wins.
class Camera final : public Component {
public:
    /// Vertical field of view in degrees, above 0 and below 180.
    float FieldOfView = 60.0f;
    /// The near and far clipping distances: 0 < Near < Far.
    float Near = 0.3f;
    float Far = 1000.0f;
    /// Which camera is active: the highest depth wins.
    float Depth = 0.0f;
    /// The flat background colour when `Sky` is off.
    engine::Color ClearColor{0.19f, 0.30f, 0.47f, 1.0f};
    /// Draws a vertical gradient from `SkyBottom` at the horizon to `SkyTop` above, instead of
    /// the flat colour.
    bool Sky = false;
    engine::Color SkyTop{0.35f, 0.62f, 0.95f, 1.0f};
    engine::Color SkyBottom{0.80f, 0.91f, 1.0f, 1.0f};

    /// Refuses a field of view outside (0, 180) and clipping planes that are not 0 < Near < Far.
    void CheckFields() const;

    /// Scene-file fields: "FieldOfView", "Near", "Far", "Depth", "ClearColor", "Sky", "SkyTop",
    /// "SkyBottom".
    static void Describe(FieldList<Camera>& fields);
};

}  // namespace engine::render
