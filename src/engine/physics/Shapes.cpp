// The Bullet shapes of the collider types.

#include <algorithm>

#include <btBulletCollisionCommon.h>

#include "engine/core/FieldCodec.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/SphereCollider.h"
#include "util/Errors.h"

namespace engine::physics {

namespace {
/// The smallest size a shape is built with, so a bad value from a file stays harmless.
constexpr float MinimumExtent = 1e-4f;

void RequirePositive(float value, const char* what, const char* paramName) {
    // The negated test also refuses NaN, for which every comparison is false; `value <= 0.0f`
    // would let it through.
    if (!(value > 0.0f)) throw util::ArgumentException(std::string(what) + " must be positive", paramName);
}
}  // namespace

void BoxCollider::SetSize(const Vector3& size) {
    // One edge at or below zero refuses the whole size: (2, 0, 1) has the minimum 0, and the throw
    // leaves `_size` as it was.
    RequirePositive(std::min({size.x, size.y, size.z}), "Every edge of a box collider", "size");
    _size = size;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> BoxCollider::CreateShape() const {
    // Bullet takes half extents. The floor is applied here as well because `Describe` binds
    // `_size` directly, past the check in `SetSize`: a size of (2, 0, 1) gives halves of (1,
    // 0.00005, 0.5).
    const Vector3 half = glm::max(_size, Vector3(MinimumExtent)) * 0.5f;
    return std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
}

void SphereCollider::SetRadius(float radius) {
    RequirePositive(radius, "The radius of a sphere collider", "radius");
    _radius = radius;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> SphereCollider::CreateShape() const {
    return std::make_unique<btSphereShape>(std::max(_radius, MinimumExtent));
}

void CapsuleCollider::SetRadius(float radius) {
    RequirePositive(radius, "The radius of a capsule collider", "radius");
    _radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    // The height is not compared with the radius; `CreateShape` copes with a capsule shorter than
    // its two caps.
    RequirePositive(height, "The height of a capsule collider", "height");
    _height = height;
    ShapeChanged();
}

std::unique_ptr<btCollisionShape> CapsuleCollider::CreateShape() const {
    // The radius is raised first because the straight part depends on it. Radius 0.5 and height 2
    // leave a straight part of 1; height 0.8 would leave -0.2, which becomes 0, so the shape is a
    // sphere 1 unit high.
    const float radius = std::max(_radius, MinimumExtent);
    // Bullet measures the straight part between the caps' centres.
    return std::make_unique<btCapsuleShape>(radius, std::max(_height - 2.0f * radius, 0.0f));
}

void BoxCollider::Describe(FieldList<BoxCollider>& fields) {
    DescribeCollider(fields);
    fields.Field("Size", &BoxCollider::_size);
}

void CapsuleCollider::Describe(FieldList<CapsuleCollider>& fields) {
    DescribeCollider(fields);
    fields.Field("Radius", &CapsuleCollider::_radius).Field("Height", &CapsuleCollider::_height);
}

void SphereCollider::Describe(FieldList<SphereCollider>& fields) {
    DescribeCollider(fields);
    fields.Field("Radius", &SphereCollider::_radius);
}

}  // namespace engine::physics
