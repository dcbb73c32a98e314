#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "util/Errors.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Local placement
// ---------------------------------------------------------------------------------------------

// A value written again unchanged (a body at rest, a finished tween) leaves the kept world
// placement as it is.
void Transform::SetLocalPosition(const Vector3& position) {
    const bool moved = position != _localPosition;
    _localPosition = position;
    if (moved) MarkMoved();
}

void Transform::SetLocalRotation(const Quaternion& rotation) {
    const Quaternion normalized = glm::normalize(rotation);
    const bool moved = normalized != _localRotation;
    _localRotation = normalized;
    if (moved) MarkMoved();
}

void Transform::SetLocalScale(const Vector3& scale) {
    const bool moved = scale != _localScale;
    _localScale = scale;
    if (moved) MarkMoved();
}

// ---------------------------------------------------------------------------------------------
// The kept world placement
// ---------------------------------------------------------------------------------------------

namespace {
/// The inverse of an affine matrix (last row 0, 0, 0, 1): the 3 x 3 part inverted through the
/// cross products of its columns, then the translation undone. A matrix that flattens an axis
/// (a zero scale) has no inverse; its entries come out infinite or not a number, as a general
/// inverse gives them.
Matrix4 AffineInverse(const Matrix4& matrix) {
    const Vector3 x(matrix[0]), y(matrix[1]), z(matrix[2]);
    const Vector3 yz = glm::cross(y, z), zx = glm::cross(z, x), xy = glm::cross(x, y);
    const float inverseDeterminant = 1.0f / glm::dot(x, yz);
    // The rows of the inverse are the cross products over the determinant.
    const glm::mat3 linear = glm::transpose(glm::mat3(yz, zx, xy)) * inverseDeterminant;
    Matrix4 inverse(linear);
    inverse[3] = Vector4(-(linear * Vector3(matrix[3])), 1.0f);
    return inverse;
}

/// Scratch lists for the walks below, kept so that a walk allocates nothing once warm. Neither
/// walk calls out while it uses its list.
std::vector<Transform*>& MarkPending() {
    thread_local std::vector<Transform*> pending;
    return pending;
}
std::vector<const Transform*>& RefreshChain() {
    thread_local std::vector<const Transform*> chain;
    return chain;
}
}  // namespace

// Depth first with a list rather than the call stack, so a deep hierarchy needs no stack.
void Transform::MarkMoved() {
    if (_stale & StaleWorld) return;
    _stale = StaleAll;
    if (_children.empty()) return;
    std::vector<Transform*>& pending = MarkPending();
    pending.assign(_children.begin(), _children.end());
    while (!pending.empty()) {
        Transform* transform = pending.back();
        pending.pop_back();
        if (transform->_stale & StaleWorld) continue;  // and so is everything under it
        transform->_stale = StaleAll;
        pending.insert(pending.end(), transform->_children.begin(), transform->_children.end());
    }
}

void Transform::ComputeWorld() const {
    // Every matrix here is affine (its last row is 0, 0, 0, 1), so only the 3 x 3 part and the
    // translation are multiplied: rotation and scale, then the parent's.
    glm::mat3 linear = glm::mat3_cast(_localRotation);
    for (int axis = 0; axis < 3; ++axis) linear[axis] *= _localScale[axis];
    Vector3 origin = _localPosition;
    if (_parent) {
        const glm::mat3 parent(_parent->_localToWorld);
        linear = parent * linear;
        origin = parent * origin + Vector3(_parent->_localToWorld[3]);
        _worldRotation = _parent->_worldRotation * _localRotation;
        _scaleSigns = _parent->_scaleSigns * glm::sign(_localScale);
    } else {
        _worldRotation = _localRotation;
        _scaleSigns = glm::sign(_localScale);
    }
    for (int axis = 0; axis < 3; ++axis) _localToWorld[axis] = Vector4(linear[axis], 0.0f);
    _localToWorld[3] = Vector4(origin, 1.0f);
    _stale &= static_cast<std::uint8_t>(~StaleWorld);
}

void Transform::RefreshWorld() const {
    if (!(_stale & StaleWorld)) return;
    if (!_parent || !(_parent->_stale & StaleWorld)) {
        ComputeWorld();
        return;
    }
    // The out-of-date transforms run from here up to the highest one out of date (every
    // transform under an out-of-date one is out of date); they are brought up to date from there.
    std::vector<const Transform*>& chain = RefreshChain();
    chain.clear();
    for (const Transform* t = this; t && (t->_stale & StaleWorld); t = t->_parent) chain.push_back(t);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->ComputeWorld();
}

Vector3 Transform::Position() const {
    RefreshWorld();
    return Vector3(_localToWorld[3]);
}

Quaternion Transform::Rotation() const {
    RefreshWorld();
    return _worldRotation;
}

void Transform::SetPosition(const Vector3& position) {
    SetLocalPosition(_parent ? _parent->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternion& rotation) {
    SetLocalRotation(_parent ? glm::inverse(_parent->Rotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

Vector3 Transform::LossyScale() const {
    if (!_parent) return _localScale;
    RefreshWorld();
    if (_stale & StaleScale) {
        const Vector3 lengths(glm::length(Vector3(_localToWorld[0])), glm::length(Vector3(_localToWorld[1])),
                              glm::length(Vector3(_localToWorld[2])));
        _worldScale = lengths * _scaleSigns;
        _stale &= static_cast<std::uint8_t>(~StaleScale);
    }
    return _worldScale;
}

void Transform::SetLossyScale(const Vector3& scale) {
    if (!_parent) {
        SetLocalScale(scale);
        return;
    }
    // Each own axis, turned by the local rotation, is stretched by the parent's world matrix.
    _parent->RefreshWorld();
    const glm::mat3 parent(_parent->_localToWorld);
    const glm::mat3 turned = parent * glm::mat3_cast(_localRotation);
    const Vector3 signs = _parent->_scaleSigns;
    Vector3 local = _localScale;
    for (int axis = 0; axis < 3; ++axis) {
        const float stretch = glm::length(turned[axis]) * signs[axis];
        if (std::abs(stretch) > 1e-12f) local[axis] = scale[axis] / stretch;
    }
    SetLocalScale(local);
}

Matrix4 Transform::LocalToWorld() const {
    RefreshWorld();
    return _localToWorld;
}

void Transform::RefreshInverse() const {
    RefreshWorld();
    if (_stale & StaleInverse) {
        _worldToLocal = AffineInverse(_localToWorld);
        _stale &= static_cast<std::uint8_t>(~StaleInverse);
    }
}

Matrix4 Transform::WorldToLocal() const {
    RefreshInverse();
    return _worldToLocal;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
    RefreshWorld();
    return Vector3(_localToWorld * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
    RefreshInverse();
    return Vector3(_worldToLocal * Vector4(world, 1.0f));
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
    world.RemoveFromParentOrScene(_owner);  // marks the subtree moved
    if (parent) {
        _parent = parent;
        parent->_children.push_back(this);
    } else {
        world.AddRoot(_owner, world.ActiveScene());
    }
    MarkMoved();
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
