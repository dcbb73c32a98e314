#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace engine::physics {

class Collider;
class RigidBody;

/// The Bullet world of one engine. It is made on first use (`Of`, or when the first collider or
/// rigid body of the engine's world is enabled) and lives as long as the engine: it hangs its
/// step into the engine's physics hook, and the hook owns it, so it goes when the engine goes,
/// after the engine's objects.
///
/// Each fixed step it (0) moves colliders whose object changed parent to the body they belong
/// to now, (1) moves static and kinematic bodies to their transforms and carries
/// dynamic bodies whose transform was moved, (2) steps Bullet by exactly one fixed step, (3)
/// writes dynamic bodies back to their transforms, then (4) calls the contact listeners.
/// Colliders touch in a step when their surfaces are closer than `ContactOffset` as the step
/// begins or where the step leaves them, so a body resting on a platform that moves away from
/// it, or that carries it, keeps one contact.
class PhysicsWorld {
public:
    /// Surfaces closer than this count as touching, in metres.
    static constexpr float ContactOffset = 0.01f;

    /// The physics world of `engine`, made on first use.
    static PhysicsWorld& Of(Engine& engine);

    /// The physics world of the engine that runs `world`; an error when no living engine does.
    static PhysicsWorld& For(World& world);

    /// Unlinks the components still in the world (normally none: the engine's objects go first).
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The engine the world belongs to.
    Engine& GetEngine() const { return _engine; }

    /// The gravity of the world; (0, -9.81, 0) unless set.
    Vector3 Gravity() const;
    /// Sets the pull on every body that uses gravity.
    void SetGravity(const Vector3& gravity);

    /// The number of Bullet bodies: for a dynamic body one for its solid colliders (its object's
    /// and its descendants') and one for its triggers; one for every other collider.
    std::size_t BodyCount() const;

    /// Fixed steps taken so far.
    std::int64_t StepCount() const { return _steps; }

private:
    friend class Collider;
    friend class RigidBody;
    struct Impl;

    explicit PhysicsWorld(Engine& engine);

    /// One fixed step (the physics hook calls it).
    void Step();

    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void AddBody(RigidBody& body);
    void RemoveBody(RigidBody& body);
    /// Rebuilds the Bullet bodies of `object` after a change of its rigid body.
    void Rebuild(GameObject& object);
    /// Rebuilds the Bullet body `collider` is part of after a change of its shape.
    void Rebuild(Collider& collider);
    /// After a rigid body of `object` joined or left: the colliders of the object and of its
    /// descendants join the body they belong to now.
    void BodiesChanged(GameObject& object);
    /// The joined colliders on `object` and its descendants.
    std::vector<Collider*> CollidersUnder(GameObject& object) const;
    /// Takes out the Bullet bodies that hold one of `affected` or that belong (solid or
    /// trigger) to `forced` or to the body one of `affected` belongs to now, and makes them
    /// again from the colliders they held and the affected ones still in the world.
    void Regroup(const std::vector<Collider*>& affected, GameObject* forced);
    /// Makes the Bullet body of `colliders` (solid, or triggers) moving with `object`.
    void MakeEntry(GameObject& object, std::vector<Collider*> colliders, bool trigger);

    Engine& _engine;
    std::unique_ptr<Impl> _impl;
    std::int64_t _steps = 0;
};

}  // namespace engine::physics
