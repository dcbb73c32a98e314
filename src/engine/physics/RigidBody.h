#pragma once

#include <optional>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"

class btRigidBody;

namespace engine::physics {

class PhysicsWorld;

/// Rotation axes a body may not turn about.
struct AxisLocks {
    /// No turning about the X axis.
    bool X = false;
    /// No turning about the Y axis.
    bool Y = false;
    /// No turning about the Z axis.
    bool Z = false;

    /// Scene-file fields: X, Y, Z.
    static void Describe(FieldList<AxisLocks>& fields);
    friend bool operator==(const AxisLocks&, const AxisLocks&) = default;
};

/// Makes the colliders of its object, and of its descendants that have no rigid body nearer,
/// one moving body (see `Collider`).
///
/// A dynamic body is moved by the physics world (gravity, contacts, its velocity) and writes
/// its world position and rotation back to its transform after each fixed step. Moving its
/// transform (by code, or because a parent moved, as when a runner rides a platform it was
/// parented under) carries the body along before the next step, keeping its velocity; while a
/// parent moves, the body moves with it on top of its own velocity, and a body that comes under
/// a moving parent leaves it the part of its velocity the two share (a rising platform's push).
///
/// A kinematic body is not pushed by anything: it follows its transform (or `MovePosition`) and
/// pushes dynamic bodies out of its way.
class RigidBody : public Component {
public:
    /// The mass in kilograms (positive); only dynamic bodies use it.
    float Mass() const { return _mass; }
    /// Changes the mass; an error unless positive.
    void SetMass(float mass);

    /// Whether the body follows its transform instead of being simulated.
    bool IsKinematic() const { return _isKinematic; }
    /// Switches between simulated and following the transform.
    void SetIsKinematic(bool isKinematic);

    /// Whether gravity pulls the body.
    bool UseGravity() const { return _useGravity; }
    /// Turns gravity on or off for this body.
    void SetUseGravity(bool useGravity);

    /// The axes the body may not turn about (all three keep a capsule upright).
    const AxisLocks& FreezeRotation() const { return _freezeRotation; }
    /// Locks or frees rotation axes.
    void SetFreezeRotation(const AxisLocks& locks);

    /// Bodies that share a non-zero pass-through group neither push nor touch each other (runners
    /// of a race pass through one another); 0, the default, is no group. Read whenever two bodies
    /// start to overlap.
    int PassThroughGroup() const { return _passThroughGroup; }
    /// Joins the pass-through group `group` (0 for none).
    void SetPassThroughGroup(int group) { _passThroughGroup = group; }

    /// The body's world position: its object's, which the world writes back after every step
    /// and reads again before the next one, so a moved transform is where the body is.
    Vector3 Position() const;
    /// The body's world rotation (its object's).
    Quaternion Rotation() const;
    /// Puts the body at `position` (world) at once, as a jump: its object moves there, nothing
    /// on the way is touched, a pending `MovePosition` is dropped and a parent's motion is not
    /// lent to it for the step. The velocity stays what it was; a respawn sets it to zero with
    /// `SetVelocity` (which a kinematic body has no need of: a jump gives it no velocity).
    void SetPosition(const Vector3& position);

    /// The body's velocity in metres per second. For a kinematic body: how far it moved in the
    /// last fixed step, per second.
    Vector3 Velocity() const;
    /// Sets the velocity of a dynamic body; an error on a kinematic one.
    void SetVelocity(const Vector3& velocity);

    /// Moves the body toward `target` (world position) during the next fixed step. A dynamic
    /// body gets the velocity that covers the distance in that step, still falling as it was if
    /// it uses gravity, so contacts can stop it; `Velocity` reports that velocity until the next
    /// step. The move lasts one step: the first step without one takes its velocity away again,
    /// so the body stands where the last move took it (still falling if it was; a velocity set
    /// after the last move stays). A kinematic body is put at `target`. The last call before a
    /// step counts.
    void MovePosition(const Vector3& target);

    /// Joins the physics world: the colliders of the object and its descendants become this body.
    void OnEnable() override;
    /// Leaves it: those colliders join the next body up the hierarchy, or become static again.
    void OnDisable() override;

    /// Scene-file fields: Mass, IsKinematic, UseGravity, FreezeRotation ({"X", "Y", "Z"}),
    /// PassThroughGroup.
    static void Describe(FieldList<RigidBody>& fields);

private:
    friend class PhysicsWorld;

    void Changed();

    float _mass = 1.0f;
    bool _isKinematic = false;
    bool _useGravity = true;
    AxisLocks _freezeRotation;
    int _passThroughGroup = 0;
    PhysicsWorld* _physics = nullptr;
    btRigidBody* _body = nullptr;       ///< the Bullet body of its solid colliders, if any
    Vector3 _velocity{0.0f};            ///< kept while there is no Bullet body; measured for kinematic ones
    std::optional<Vector3> _moveTarget;  ///< from MovePosition, for the next step
    bool _moved = false;                 ///< the last step was a move; a step without one ends it
    bool _jumped = false;                ///< SetPosition since the last step: no carry, no kinematic velocity
};

}  // namespace engine::physics
