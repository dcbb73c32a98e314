#include "engine/core/GameObject.h"

#include "engine/core/World.h"
#include "util/Errors.h"

namespace engine {

GameObject::GameObject(World& world, std::string name) : _world(world), _name(std::move(name)), _transform(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    RefreshActiveInHierarchy();
}

Scene* GameObject::GetScene() const {
    const Transform* root = &_transform;
    while (root->Parent()) root = root->Parent();
    return root->Owner()._scene;
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component, std::uint8_t steps) {
    if (!component) throw util::ArgumentNullException("component");
    Component& added = *component;
    Attach(std::move(component), steps);
    return added;
}

void GameObject::Attach(std::unique_ptr<Component> component, std::uint8_t steps) {
    if (_destroyed) throw util::InvalidOperationException("Cannot add a component to the destroyed object '" + _name + "'");
    component->_owner = this;
    component->_steps = steps;
    Component& added = *component;
    _components.push_back(std::move(component));
    _world.RefreshComponent(added);
}

void GameObject::RefreshActiveInHierarchy() {
    const Transform* parent = _transform.Parent();
    const bool active = _activeSelf && (!parent || parent->Owner()._activeInHierarchy);
    if (active == _activeInHierarchy) return;
    _activeInHierarchy = active;
    // Index loops: a step may add components or children.
    for (std::size_t i = 0; i < _components.size(); ++i) _world.RefreshComponent(*_components[i]);
    for (std::size_t i = 0; i < _transform._children.size(); ++i) {
        _transform._children[i]->Owner().RefreshActiveInHierarchy();
    }
}

}  // namespace engine
