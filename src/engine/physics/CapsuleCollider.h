#pragma once

#include "engine/physics/Collider.h"

namespace engine::physics {

/// A capsule standing along the object's Y axis around the collider's centre: `Height` is its
/// full height, caps included (at least twice the radius; a shorter one is a sphere).
class CapsuleCollider : public Collider {
public:
    /// The radius of the capsule (positive).
    float Radius() const { return _radius; }
    /// Changes the radius, which must be positive.
    void SetRadius(float radius);

    /// The full height of the capsule, caps included (positive).
    float Height() const { return _height; }
    /// Changes the full height, which must be positive.
    void SetHeight(float height);

    /// A Bullet capsule along Y.
    std::unique_ptr<btCollisionShape> CreateShape() const override;

    /// Scene-file fields: Center, IsTrigger, Radius, Height.
    static void Describe(FieldList<CapsuleCollider>& fields);

private:
    float _radius = 0.5f;
    float _height = 2.0f;
};

}  // namespace engine::physics
