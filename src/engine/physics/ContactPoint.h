#pragma once

#include "engine/core/Math.h"

namespace engine::physics {

/// One point where two colliders touch.
struct ContactPoint {
    /// Where the colliders touch, in world space (on the surface of the other collider).
    Vector3 Point{0.0f};
    /// The contact normal in world space, pointing from the other collider toward this one.
    Vector3 Normal{0.0f, 1.0f, 0.0f};
    /// The distance between the surfaces: negative while they overlap.
    float Separation = 0.0f;
};

}  // namespace engine::physics
