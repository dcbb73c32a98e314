#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// One camera-facing square to draw, in world space (a particle, a spark).
struct Billboard {
    Vector3 Position{0.0f};
    /// The square's side in world units.
    float Size = 0.1f;
    Color Colour;
};

/// A component that shows camera-facing squares, such as a particle effect. The render list
/// collects them from every active, enabled component that implements it, so the drawing code
/// needs to know no module that makes them.
class BillboardSource {
public:
    virtual ~BillboardSource() = default;

    /// Appends the squares to draw now (none while hidden).
    virtual void AppendBillboards(std::vector<Billboard>& out) const = 0;
};

}  // namespace engine
