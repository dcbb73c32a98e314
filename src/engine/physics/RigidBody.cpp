/*
 * Holds the settings and motion state of a rigid body and passes changes on to the Bullet side. A
 * changed mass, kinematic flag, gravity flag or rotation lock is stored first, then `Changed` has
 * the physics world rebuild the owner's Bullet bodies from it. Velocity goes straight to the
 * Bullet body when there is one, without a rebuild. Position is read from and written to the
 * owner's transform.
 */
#include "engine/physics/RigidBody.h"

#include <btBulletDynamicsCommon.h>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "util/Errors.h"

namespace engine::physics {

void RigidBody::SetMass(float mass) {
    // Written as a negated comparison so that NaN is refused along with zero and negative masses.
    if (!(mass > 0.0f)) throw util::ArgumentException("The mass of a rigid body must be positive", "mass");
    _mass = mass;
    Changed();
}

void RigidBody::SetIsKinematic(bool isKinematic) {
    if (_isKinematic == isKinematic) return;
    if (_body && !_isKinematic) _velocity = Velocity();
    // `Velocity` returns this stored value while the body is kinematic, so without the reset it
    // could go on reporting the old speed.
    if (isKinematic) _velocity = Vector3(0.0f);
    _moved = false;
    _isKinematic = isKinematic;
    Changed();
}

void RigidBody::SetUseGravity(bool useGravity) {
    if (_useGravity == useGravity) return;
    _useGravity = useGravity;
    Changed();
}

void RigidBody::SetFreezeRotation(const AxisLocks& locks) {
    if (_freezeRotation == locks) return;
    _freezeRotation = locks;
    Changed();
}

Vector3 RigidBody::Velocity() const {
    if (_isKinematic || !_body) return _velocity;
    const btVector3& velocity = _body->getLinearVelocity();
    return {velocity.x(), velocity.y(), velocity.z()};
}

void RigidBody::SetVelocity(const Vector3& velocity) {
    if (_isKinematic) {
        throw util::InvalidOperationException("The kinematic body of '" + Owner().Name() +
                                              "' follows its transform; it has no velocity to set");
    }
    // Kept even without a Bullet body: after setting (0, 2, 0) that early, `Velocity` already
    // returns (0, 2, 0).
    _velocity = velocity;
    _moved = false;  // the body's own velocity now, not a move's
    if (_body) _body->setLinearVelocity(btVector3(velocity.x, velocity.y, velocity.z));
}

void RigidBody::MovePosition(const Vector3& target) { _moveTarget = target; }

Vector3 RigidBody::Position() const { return Owner().GetTransform().Position(); }

Quaternion RigidBody::Rotation() const { return Owner().GetTransform().Rotation(); }

void RigidBody::SetPosition(const Vector3& position) {
    Owner().GetTransform().SetPosition(position);
    // A target left from an earlier `MovePosition` is dropped, so it can't outlive the jump.
    _moveTarget.reset();
    _jumped = true;
}

void RigidBody::OnEnable() { PhysicsWorld::For(GetWorld()).AddBody(*this); }

void RigidBody::OnDisable() {
    if (_physics) _physics->RemoveBody(*this);
}

void RigidBody::Changed() {
    // With no physics world joined, the new setting just stays in its field.
    if (_physics) _physics->Rebuild(Owner());
}

void AxisLocks::Describe(FieldList<AxisLocks>& fields) {
    fields.Field("X", &AxisLocks::X).Field("Y", &AxisLocks::Y).Field("Z", &AxisLocks::Z);
}

void RigidBody::Describe(FieldList<RigidBody>& fields) {
    // Only settings are listed; velocity, move target and the motion flags are left out.
    fields.Field("Mass", &RigidBody::_mass)
        .Field("IsKinematic", &RigidBody::_isKinematic)
        .Field("UseGravity", &RigidBody::_useGravity)
        .Field("FreezeRotation", &RigidBody::_freezeRotation)
        .Field("PassThroughGroup", &RigidBody::_passThroughGroup);
}

}  // namespace engine::physics
