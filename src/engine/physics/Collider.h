#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"

class btCollisionShape;

namespace engine::physics {

class PhysicsWorld;
class RigidBody;

/// The shape an object collides with, offset by `Center` in the object's space and scaled by
/// its transform. A collider moves with the enabled `RigidBody` of its object or, when its
/// object has none, of its nearest ancestor that has one: the colliders of a body's object and
/// of such descendants are one compound body, each placed where its transform puts it relative
/// to the body's object (and moved there again when that changes, as when a child is animated
/// or moved under another body). A collider without a body is static and follows its transform
/// from step to step. A trigger does not push anything, on a body or not: it only reports
/// overlaps with dynamic bodies to `ContactListener`s.
class Collider : public Component {
public:
    /// The offset of the shape from the object's origin, in the object's space.
    const Vector3& Center() const { return _center; }
    /// Moves the shape within the object; rebuilds the body.
    void SetCenter(const Vector3& center);

    /// Whether the collider only reports overlaps instead of pushing.
    bool IsTrigger() const { return _isTrigger; }
    /// Switches between pushing and reporting; the collider's contacts end and begin again.
    void SetIsTrigger(bool isTrigger);

    /// The enabled rigid body the collider moves with (on its object or its nearest ancestor
    /// with one), or null.
    RigidBody* AttachedRigidBody() const;

    /// Whether the collider takes part in the physics world now (enabled, on an active object).
    bool InPhysics() const { return _physics != nullptr; }

    /// Joins the physics world of the engine that runs this collider's world.
    void OnEnable() override;
    /// Leaves the physics world; contacts it had end at once.
    void OnDisable() override;

    /// A new Bullet shape of the collider's size, before scaling and without its centre offset.
    virtual std::unique_ptr<btCollisionShape> CreateShape() const = 0;

protected:
    /// Lists the fields every collider has; shape types call it from their `Describe`.
    template <class T>
    static void DescribeCollider(FieldList<T>& fields) {
        fields.template Field<Vector3>("Center", &Collider::_center).template Field<bool>("IsTrigger", &Collider::_isTrigger);
    }

    /// Rebuilds the collider's body after a change of shape.
    void ShapeChanged();

private:
    friend class PhysicsWorld;

    Vector3 _center{0.0f};
    bool _isTrigger = false;
    PhysicsWorld* _physics = nullptr;
    std::uint64_t _serial = 0;  ///< order of joining, for a repeatable order of contact calls
};

}  // namespace engine::physics
