#pragma once

namespace gameplay {

/// Registers the collider forwarders and the track objects under the names scenes use:
/// "ColliderHelper", "ColliderHelper2d", "Obstacle", "Puddle", "Heart", "MovingPlatform",
/// "Finish". Calling it again does nothing.
void RegisterTrackComponents();

}  // namespace gameplay
