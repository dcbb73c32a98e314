#pragma once

namespace engine::physics {

/// Registers the physics component types with the global registry under the names scene files
/// use: "RigidBody", "BoxCollider", "SphereCollider", "CapsuleCollider". Calling it again does
/// nothing.
void RegisterPhysicsComponents();

}  // namespace engine::physics
