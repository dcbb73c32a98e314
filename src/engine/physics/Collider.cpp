/*
 * Passes a collider's changes on to the physics world it has joined and finds the body it moves
 * with. Enabling joins that world, which sets `_physics`; while it is null, the setters only store
 * their value. The `Collision` accessors ask the other collider at the time of the call.
 */
#include "engine/physics/Collider.h"

#include <btBulletCollisionCommon.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine::physics {

void Collider::SetCenter(const Vector3& center) {
    _center = center;
    ShapeChanged();
}

void Collider::SetIsTrigger(bool isTrigger) {
    if (_isTrigger == isTrigger) return;
    // Kept in a local because `RemoveCollider` nulls `_physics` before the collider joins again.
    PhysicsWorld* physics = _physics;
    if (!physics) {
        _isTrigger = isTrigger;
        return;
    }
    physics->RemoveCollider(*this);  // contacts of the old kind end, those of the new kind begin
    _isTrigger = isTrigger;
    physics->AddCollider(*this);
}

RigidBody* Collider::AttachedRigidBody() const {
    for (const Transform* t = &Owner().GetTransform(); t; t = t->Parent()) {
        for (RigidBody* body : t->Owner().GetComponents<RigidBody>()) {
            // A disabled body is passed over, and the search goes on up the ancestors.
            if (body->IsActiveAndEnabled()) return body;
        }
    }
    return nullptr;
}

void Collider::OnEnable() { PhysicsWorld::For(GetWorld()).AddCollider(*this); }

void Collider::OnDisable() {
    if (_physics) _physics->RemoveCollider(*this);
}

void Collider::ShapeChanged() {
    if (_physics) _physics->Rebuild(*this);
}

RigidBody* Collision::OtherBody() const { return _other->AttachedRigidBody(); }

GameObject& Collision::OtherObject() const { return _other->Owner(); }

Transform& Collision::OtherTransform() const { return _other->GetTransform(); }

}  // namespace engine::physics
