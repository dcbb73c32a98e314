#pragma once

#include <vector>

#include "engine/physics/ContactPoint.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace engine::physics {

class Collider;
class RigidBody;

/// What a collision listener learns about the other side of a contact.
class Collision {
public:
    /// A contact with `other`, touching at `contacts` (empty when the contact ends).
    Collision(Collider& other, std::vector<ContactPoint> contacts) : _other(&other), _contacts(std::move(contacts)) {}

    /// The other collider.
    Collider& OtherCollider() const { return *_other; }
    /// The enabled rigid body the other collider moves with, or null for a static collider.
    RigidBody* OtherBody() const;
    /// The other collider's object.
    GameObject& OtherObject() const;
    /// The other collider's transform.
    Transform& OtherTransform() const;
    /// The points where the colliders touch, normals pointing toward the receiver.
    const std::vector<ContactPoint>& Contacts() const { return _contacts; }

private:
    Collider* _other;
    std::vector<ContactPoint> _contacts;
};

}  // namespace engine::physics
