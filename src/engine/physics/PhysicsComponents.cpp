/*
 * Enters the physics components in the global registry, each under a fixed name.
 */
#include "engine/physics/PhysicsComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodec.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

namespace engine::physics {

void RegisterPhysicsComponents() {
    // The initializer of a function-local static runs once, even when first calls coincide, so
    // later calls register nothing; the bool only gives it something to initialize.
    static const bool registered = [] {
        ComponentRegistry& registry = ComponentRegistry::Global();
        registry.Register<RigidBody>("RigidBody");
        registry.Register<BoxCollider>("BoxCollider");
        registry.Register<SphereCollider>("SphereCollider");
        registry.Register<CapsuleCollider>("CapsuleCollider");
        return true;
    }();
    (void)registered;
}

}  // namespace engine::physics
