#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class GameObject;

/// Where an object is: position, rotation and scale relative to its parent, the parent itself and
/// the ordered children. World placement is derived from the chain of parents; it is kept with
/// the transform and worked out again, once, on the first query after the object or one of its
/// parents moved (a change of local placement or of parent).
class Transform {
public:
    explicit Transform(GameObject& owner) : _owner(owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& Owner() const { return _owner; }

    const Vector3& LocalPosition() const { return _localPosition; }
    const Quaternion& LocalRotation() const { return _localRotation; }
    const Vector3& LocalScale() const { return _localScale; }
    void SetLocalPosition(const Vector3& position);
    void SetLocalRotation(const Quaternion& rotation);
    void SetLocalScale(const Vector3& scale);

    /// World position and rotation.
    Vector3 Position() const;
    Quaternion Rotation() const;
    void SetPosition(const Vector3& position);
    void SetRotation(const Quaternion& rotation);
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);
    /// The world scale: how long each of the object's own axes is in the world, signed by the
    /// product of the local scales up the chain (a mirrored axis is negative). Under a rotated,
    /// unevenly scaled parent the object may also be sheared, which a scale cannot express.
    Vector3 LossyScale() const;

    /// The local-to-world matrix.
    Matrix4 LocalToWorld() const;
    /// The world-to-local matrix: the inverse of `LocalToWorld()`.
    Matrix4 WorldToLocal() const;
    Vector3 TransformPoint(const Vector3& local) const;
    Vector3 InverseTransformPoint(const Vector3& world) const;
    Vector3 Forward() const { return Rotation() * Vector3(0, 0, 1); }
    Vector3 Right() const { return Rotation() * Vector3(1, 0, 0); }
    Vector3 Up() const { return Rotation() * Vector3(0, 1, 0); }

    /// Turns the object so that its forward axis points at `target`.
    void LookAt(const Vector3& target, const Vector3& worldUp = Vector3(0, 1, 0));

    Transform* Parent() const { return _parent; }
    const std::vector<Transform*>& Children() const { return _children; }
    std::size_t ChildCount() const { return _children.size(); }
    Transform& GetChild(std::size_t index) const { return *_children.at(index); }
    Transform& Root();

    /// Moves the object under `parent` (none: to the root of its scene) at the end of the
    /// parent's children. With `worldPositionStays` the world placement (position, rotation and
    /// world scale) is kept, otherwise the local one. Making an object its own ancestor is an
    /// error, and so is moving an object out of, or into, a tree whose destruction steps are running.
    void SetParent(Transform* parent, bool worldPositionStays = true);

    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);

    /// The descendant at a path of child names such as "Body/Head"; null when there is none.
    Transform* Find(std::string_view path) const;

    /// The names from the root down to this object, joined by '/'.
    std::string Path() const;

    bool IsChildOf(const Transform& ancestor) const;

private:
    friend class GameObject;
    friend class World;

    /// Sets the local scale so that the world scale becomes `scale`, as far as the parent allows.
    void SetLossyScale(const Vector3& scale);

    /// What of the kept world placement is out of date.
    enum Stale : std::uint8_t {
        StaleWorld = 1,    ///< the matrix, the rotation and the scale signs
        StaleInverse = 2,  ///< the world-to-local matrix
        StaleScale = 4,    ///< the world scale
        StaleAll = StaleWorld | StaleInverse | StaleScale,
    };

    /// Marks the world placement of this transform and its descendants out of date. A transform
    /// whose world placement is out of date has all its descendants out of date too, so marking
    /// stops where it finds one.
    void MarkMoved();
    /// Brings the world matrix, rotation and scale signs up to date, parents first.
    void RefreshWorld() const;
    /// Brings the world-to-local matrix up to date (only asked for by the queries that need it).
    void RefreshInverse() const;
    /// Works out the world placement from the local one and the parent's (up to date) placement.
    void ComputeWorld() const;

    GameObject& _owner;
    Vector3 _localPosition{0.0f};
    Quaternion _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 _localScale{1.0f};
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;

    mutable Matrix4 _localToWorld{1.0f};
    mutable Matrix4 _worldToLocal{1.0f};
    mutable Quaternion _worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
    mutable Vector3 _worldScale{1.0f};
    mutable Vector3 _scaleSigns{1.0f};  ///< the signs of the local scales multiplied down the chain
    mutable std::uint8_t _stale = StaleAll;
};

}  // namespace engine
