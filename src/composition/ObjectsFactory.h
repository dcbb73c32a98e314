#pragma once

#include <functional>
#include <optional>
#include <type_traits>

#include "composition/Container.h"
#include "composition/IExtraData.h"
#include "composition/IInjected.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/LoadContext.h"
#include "engine/core/Math.h"

namespace composition {

/// Builds objects at run time the way scene loads do: components of a new object are exported
/// when their class is marked (`AddToDIContainerAttribute`) and then injected by rank, each with
/// the extra data a selector picks for it. Bound to one scene scope.
class ObjectsFactory {
public:
    /// Picks the extra data of one injectable component of a new object (null for none).
    using ExtraDataSelector = std::function<const IExtraData*(engine::Component&)>;

    /// A factory that injects from and registers into `container`, and registers globally marked
    /// components into `rootContainer`.
    ObjectsFactory(Container& rootContainer, Container& container) noexcept
        : _container(&container), _rootContainer(&rootContainer) {}

    /// `T` looked up in the scene scope with `extraData`. A failing lookup is logged, then raised again.
    template <class T>
    T& CreateNewInstance(const IExtraData* extraData = nullptr) {
        try {
            return _container->Locate<T>(extraData);
        } catch (...) {
            LogError(std::current_exception());
            throw;
        }
    }

    /// A copy of `objectTemplate`, under `parent` keeping the template's local placement (at the
    /// scene root without a parent), with its components exported and injected (a failing
    /// `Inject` is logged, as in `InjectByRank`). An empty template raises
    /// `util::ArgumentNullException` naming "template" and creates nothing.
    engine::GameObject& CreateNewSceneObjectInstance(const engine::TemplateRef& objectTemplate,
                                                     engine::Transform* parent = nullptr,
                                                     const ExtraDataSelector& extraData = {});

    /// The same, placed at `position` and `rotation` in world space.
    engine::GameObject& CreateNewSceneObjectInstance(const engine::TemplateRef& objectTemplate,
                                                     const engine::Vector3& position,
                                                     const engine::Quaternion& rotation,
                                                     engine::Transform* parent = nullptr,
                                                     const ExtraDataSelector& extraData = {});

    /// As above; returns the copy's root object's component `T`, null when it has none.
    template <class T>
    T* CreateNewSceneObjectInstance(const engine::TemplateRef& objectTemplate, engine::Transform* parent = nullptr,
                                    const ExtraDataSelector& extraData = {}) {
        return CreateNewSceneObjectInstance(objectTemplate, parent, extraData).template GetComponent<T>();
    }

    /// As above, placed at `position` and `rotation` in world space.
    template <class T>
    T* CreateNewSceneObjectInstance(const engine::TemplateRef& objectTemplate, const engine::Vector3& position,
                                    const engine::Quaternion& rotation, engine::Transform* parent = nullptr,
                                    const ExtraDataSelector& extraData = {}) {
        return CreateNewSceneObjectInstance(objectTemplate, position, rotation, parent, extraData)
            .template GetComponent<T>();
    }

    /// Adds a new `T` to `object`, exports it when its class is marked, then injects it with
    /// `extraData`; an error its `Inject` raises reaches the caller.
    template <class T>
    T& AddComponent(engine::GameObject& object, const IExtraData* extraData = nullptr) {
        static_assert(std::is_base_of_v<IInjected, T>, "components added through the factory are injectable");
        T& component = object.AddComponent<T>();
        AddToContainer(component);
        InjectToComponent(component, extraData);
        return component;
    }

    /// Exports `component` under its most derived class when that class is marked: into
    /// `rootContainer` when the mark says so, else into `container`.
    static void AddToContainer(engine::Component& component, Container& rootContainer, Container& container);

    /// Calls `Inject` on each injectable component of `components`, lowest rank first, with the
    /// data `extraData` picks (none without a selector), in `container`. An error raised by one
    /// component's `Inject` is logged, naming the component and its object, and the pass goes on.
    static void InjectByRank(const std::vector<engine::Component*>& components, Container& container,
                             const ExtraDataSelector& extraData = {});

private:
    engine::GameObject& Instantiate(const engine::TemplateRef& objectTemplate, engine::Transform* parent,
                                    std::optional<engine::Vector3> position, std::optional<engine::Quaternion> rotation,
                                    const ExtraDataSelector& extraData);
    void InjectToComponents(engine::GameObject& object, const ExtraDataSelector& extraData);
    void AddToContainer(engine::Component& component) { AddToContainer(component, *_rootContainer, *_container); }
    void InjectToComponent(engine::Component& component, const IExtraData* extraData);
    static void LogError(const std::exception_ptr& error);

    Container* _container;
    Container* _rootContainer;
};

}  // namespace composition
