#pragma once

#include "engine/physics/Collider.h"

namespace engine::physics {

/// A box of `Size` (full edge lengths) around the collider's centre.
class BoxCollider : public Collider {
public:
    /// The full edge lengths of the box (positive).
    const Vector3& Size() const { return _size; }
    /// Resizes the box; every edge must be positive.
    void SetSize(const Vector3& size);

    /// A Bullet box of half the size.
    std::unique_ptr<btCollisionShape> CreateShape() const override;

    /// Scene-file fields: Center, IsTrigger, Size.
    static void Describe(FieldList<BoxCollider>& fields);

private:
    Vector3 _size{1.0f};
};

}  // namespace engine::physics
