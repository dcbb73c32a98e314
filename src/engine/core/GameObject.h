#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;
class World;

/// An object of a scene: a name, an active flag, a transform and components. Objects are made,
/// owned and destroyed by their `World`.
class GameObject {
public:
    GameObject(World& world, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    World& GetWorld() const { return _world; }
    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    /// The object's own active flag.
    bool ActiveSelf() const { return _activeSelf; }
    /// Active itself and all its parents.
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    /// Activating runs the creation and enable steps of components that now become active;
    /// deactivating runs their disable steps.
    void SetActive(bool active);

    Transform& GetTransform() { return _transform; }
    const Transform& GetTransform() const { return _transform; }

    /// The scene of the object's root (objects kept across loads belong to none).
    Scene* GetScene() const;

    /// Marked for destruction at the end of the frame (or already destroyed).
    bool IsDestroyed() const { return _destroyed; }

    /// Adds a component of type `T` built from `args`; on an active object its creation step runs
    /// before this returns.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *component;
        Attach(std::move(component), StepsOf<T>());
        return added;
    }

    /// Adds a component made elsewhere (the scene loader); `steps` are the steps its type takes.
    Component& AddComponent(std::unique_ptr<Component> component, std::uint8_t steps = AllSteps);

    /// The first component that is a `T` (derived types match), or null.
    template <class T>
    T* GetComponent() const {
        for (const auto& component : _components) {
            if (auto* match = dynamic_cast<T*>(component.get()); match && !component->IsDestroyed()) return match;
        }
        return nullptr;
    }

    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        CollectComponents(found);
        return found;
    }

    /// Components that are a `T` on this object and its descendants, in hierarchy order.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = true) const {
        std::vector<T*> found;
        CollectInChildren(found, includeInactive);
        return found;
    }

    template <class T>
    T* GetComponentInChildren(bool includeInactive = true) const {
        const auto found = GetComponentsInChildren<T>(includeInactive);
        return found.empty() ? nullptr : found.front();
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

private:
    friend class World;
    friend class Transform;

    void Attach(std::unique_ptr<Component> component, std::uint8_t steps);

    template <class T>
    void CollectComponents(std::vector<T*>& found) const {
        for (const auto& component : _components) {
            if (auto* match = dynamic_cast<T*>(component.get()); match && !component->IsDestroyed()) {
                found.push_back(match);
            }
        }
    }

    /// Depth first with a list of its own, so a deep hierarchy needs no stack.
    template <class T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        std::vector<const GameObject*> pending{this};
        while (!pending.empty()) {
            const GameObject& object = *pending.back();
            pending.pop_back();
            if (!includeInactive && !object._activeInHierarchy) continue;
            object.CollectComponents(found);
            const auto& children = object._transform.Children();
            for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&(*it)->Owner());
        }
    }

    /// Recomputes the hierarchy flag of this object and its descendants and runs the steps that
    /// the change calls for.
    void RefreshActiveInHierarchy();

    World& _world;
    std::string _name;
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
    Scene* _scene = nullptr;  ///< for roots: the scene they belong to
    std::size_t _index = 0;   ///< position in the world's object list
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _destroyed = false;
    bool _loading = false;  ///< built by a load that has not finished yet
    bool _freeing = false;  ///< part of the trees being freed right now
};

}  // namespace engine
