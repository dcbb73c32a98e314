#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "util/Errors.h"

namespace engine {

Vector3 Transform::Position() const {
    return _parent ? _parent->TransformPoint(_localPosition) : _localPosition;
}

// Placement and paths walk up the chain of parents in loops, so a deep hierarchy needs no stack.
Quaternion Transform::Rotation() const {
    Quaternion rotation = _localRotation;
    for (const Transform* t = _parent; t; t = t->_parent) rotation = t->_localRotation * rotation;
    return rotation;
}

void Transform::SetPosition(const Vector3& position) {
    _localPosition = _parent ? _parent->InverseTransformPoint(position) : position;
}

void Transform::SetRotation(const Quaternion& rotation) {
    _localRotation = glm::normalize(_parent ? glm::inverse(_parent->Rotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

namespace {
/// The sign of each axis's scale, multiplied up the chain from `transform`.
Vector3 ScaleSigns(const Transform* transform) {
    Vector3 signs(1.0f);
    for (; transform; transform = transform->Parent()) signs *= glm::sign(transform->LocalScale());
    return signs;
}
}  // namespace

Vector3 Transform::LossyScale() const {
    if (!_parent) return _localScale;
    const Matrix4 world = LocalToWorld();
    const Vector3 lengths(glm::length(Vector3(world[0])), glm::length(Vector3(world[1])), glm::length(Vector3(world[2])));
    return lengths * ScaleSigns(this);
}

void Transform::SetLossyScale(const Vector3& scale) {
    if (!_parent) {
        _localScale = scale;
        return;
    }
    // Each own axis, turned by the local rotation, is stretched by the parent's world matrix.
    const glm::mat3 parent(_parent->LocalToWorld());
    const glm::mat3 turned = parent * glm::mat3_cast(_localRotation);
    const Vector3 signs = ScaleSigns(_parent);
    for (int axis = 0; axis < 3; ++axis) {
        const float stretch = glm::length(turned[axis]) * signs[axis];
        if (std::abs(stretch) > 1e-12f) _localScale[axis] = scale[axis] / stretch;
    }
}

Matrix4 Transform::LocalToWorld() const {
    const auto local = [](const Transform& t) {
        return glm::translate(Matrix4(1.0f), t._localPosition) * glm::mat4_cast(t._localRotation) *
               glm::scale(Matrix4(1.0f), t._localScale);
    };
    Matrix4 matrix = local(*this);
    for (const Transform* t = _parent; t; t = t->_parent) matrix = local(*t) * matrix;
    return matrix;
}

Vector3 Transform::TransformPoint(const Vector3& local) const { return Vector3(LocalToWorld() * Vector4(local, 1.0f)); }

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    return Vector3(glm::inverse(LocalToWorld()) * Vector4(world, 1.0f));
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
    const Vector3 direction = target - Position();
    if (glm::length(direction) < 1e-6f) return;
    SetRotation(glm::quatLookAtLH(glm::normalize(direction), worldUp));
}

Transform& Transform::Root() {
    Transform* root = this;
    while (root->_parent) root = root->_parent;
    return *root;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent) {
        if (t == &ancestor) return true;
    }
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == _parent) return;
    // The trees being freed right now (their destruction steps run) keep their shape: nothing
    // leaves them to outlive them, nothing joins them to be freed with them.
    if (_owner._freeing) {
        throw util::InvalidOperationException("Cannot move '" + Path() + "', which is being destroyed");
    }
    if (parent && parent->_owner._freeing) {
        throw util::InvalidOperationException("Cannot move '" + Path() + "' under '" + parent->Path() +
                                              "', which is being destroyed");
    }
    if (parent && parent->IsChildOf(*this)) {
        throw util::InvalidOperationException("Cannot make '" + Path() + "' a child of its own descendant '" +
                                              parent->Path() + "'");
    }
    const Vector3 position = Position();
    const Quaternion rotation = Rotation();
    const Vector3 scale = LossyScale();
    World& world = _owner.GetWorld();
    world.RemoveFromParentOrScene(_owner);
    if (parent) {
        _parent = parent;
        parent->_children.push_back(this);
    } else {
        world.AddRoot(_owner, world.ActiveScene());
    }
    if (worldPositionStays) {
        SetRotation(rotation);
        SetLossyScale(scale);
        SetPosition(position);
    }
    _owner.RefreshActiveInHierarchy();
}

std::size_t Transform::SiblingIndex() const {
    const std::vector<Transform*>* siblings = _parent ? &_parent->_children : nullptr;
    if (!siblings) {
        const Scene* scene = _owner.GetScene();
        if (!scene) return 0;
        const auto& roots = scene->RootObjects();
        return static_cast<std::size_t>(std::find(roots.begin(), roots.end(), &_owner) - roots.begin());
    }
    return static_cast<std::size_t>(std::find(siblings->begin(), siblings->end(), this) - siblings->begin());
}

void Transform::SetSiblingIndex(std::size_t index) {
    if (!_parent) return;
    auto& siblings = _parent->_children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(std::min(index, siblings.size())), this);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* child : current->_children) {
            if (child->_owner.Name() == name) {
                next = child;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current);
}

std::string Transform::Path() const {
    std::vector<const std::string*> names;
    for (const Transform* t = this; t; t = t->_parent) names.push_back(&t->_owner.Name());
    std::string path = *names.back();
    for (auto it = names.rbegin() + 1; it != names.rend(); ++it) (path += '/') += **it;
    return path;
}

}  // namespace engine
