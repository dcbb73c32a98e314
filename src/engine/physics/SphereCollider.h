#pragma once

#include "engine/physics/Collider.h"

namespace engine::physics {

/// A sphere of `Radius` around the collider's centre.
class SphereCollider : public Collider {
public:
    /// The radius of the sphere (positive).
    float Radius() const { return _radius; }
    /// Resizes the sphere; the radius must be positive.
    void SetRadius(float radius);

    /// A Bullet sphere of the radius.
    std::unique_ptr<btCollisionShape> CreateShape() const override;

    /// Scene-file fields: Center, IsTrigger, Radius.
    static void Describe(FieldList<SphereCollider>& fields);

private:
    float _radius = 0.5f;
};

}  // namespace engine::physics
