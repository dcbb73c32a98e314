/*
 * Attaches components to an object and keeps its cached hierarchy flag in step with its own flag
 * and its parents'. Both paths hand the affected components to the world's RefreshComponent, after
 * the new state is stored.
 */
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
    // Taken before the move, which leaves `component` empty; the list already owns the component
    // when the world is told.
    Component& added = *component;
    _components.push_back(std::move(component));
    _world.RefreshComponent(added);
}

void GameObject::RefreshActiveInHierarchy() {
    // Depth first with a list of its own, so a deep hierarchy needs no stack. Children are read
    // after their parent's steps ran, as a step may add components or children.
    std::vector<GameObject*> pending{this};
    while (!pending.empty()) {
        GameObject& object = *pending.back();
        pending.pop_back();
        const Transform* parent = object._transform.Parent();
        // The parent's cached flag is already current, as children are pushed only after their
        // parent is updated.
        const bool active = object._activeSelf && (!parent || parent->Owner()._activeInHierarchy);
        // Descendants depend on this flag, so an unchanged one ends the branch: activating a
        // parent stops at a child whose own flag is off.
        if (active == object._activeInHierarchy) continue;
        object._activeInHierarchy = active;
        // Goes by index, as a step that adds a component can reallocate the list and invalidate
        // iterators.
        for (std::size_t i = 0; i < object._components.size(); ++i) _world.RefreshComponent(*object._components[i]);
        const auto& children = object._transform._children;
        // Pushed in reverse, so the first child is popped first.
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&(*it)->Owner());
    }
}

}  // namespace engine
