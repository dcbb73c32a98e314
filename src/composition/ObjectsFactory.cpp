/*
 * Builds objects from templates in the running world and connects them to a pair of containers.
 * Both creation overloads end in `Instantiate`, which checks its input, lets a scene loader make
 * the copy, and hands that copy to `InjectToComponents`. There the marked components are exported
 * first, and only then are the injectable ones injected in rank order. The two static steps take
 * their containers as arguments, so they also work without a factory object.
 */
#include "composition/ObjectsFactory.h"

#include <algorithm>
#include <typeindex>

#include "composition/AddToDIContainerAttribute.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneLoader.h"
#include "util/Errors.h"

namespace composition {

void ObjectsFactory::AddToContainer(engine::Component& component, Container& rootContainer, Container& container) {
    const auto* mark = dynamic_cast<const AddToDIContainerAttribute*>(&component);
    if (!mark) return;
    Container& target = mark->GlodalContainer() ? rootContainer : container;
    // `typeid` on the reference gives the most derived class, and `dynamic_cast<void*>` gives the
    // start of that same object. Key and address must match: with several base classes, the
    // `Component` part may lie at another address.
    const std::type_info& type = typeid(component);
    target.ExportInstance(TypeKey(type), TypeNameOf(type), dynamic_cast<void*>(&component));
}

void ObjectsFactory::InjectByRank(const std::vector<engine::Component*>& components, Container& container,
                                  const ExtraDataSelector& extraData) {
    std::vector<std::pair<engine::Component*, IInjected*>> injected;
    injected.reserve(components.size());
    for (engine::Component* component : components) {
        if (auto* target = dynamic_cast<IInjected*>(component)) injected.emplace_back(component, target);
    }
    // The sort must be stable so that components of equal rank keep their incoming order: ranks 2,
    // 0, 2 run as second, first, third.
    std::stable_sort(injected.begin(), injected.end(), [](const auto& left, const auto& right) {
        return left.second->InjectionOrder() < right.second->InjectionOrder();
    });
    for (const auto& [component, target] : injected) {
        // One component's failure is its own: the rest of the pass goes on, as frame steps do.
        try {
            // The selector is called inside the `try` as well, so an error it raises is logged
            // against this component and the pass continues.
            target->Inject(container, extraData ? extraData(*component) : nullptr);
        } catch (...) {
            const engine::ComponentType* type =
                engine::ComponentRegistry::Global().Find(std::type_index(typeid(*component)));
            engine::ConsoleLog::Exception(std::current_exception(),
                                          "Inject of " + (type ? type->Name : TypeNameOf(typeid(*component))) +
                                              " on '" + component->GetTransform().Path() + "'");
        }
    }
}

engine::GameObject& ObjectsFactory::CreateNewSceneObjectInstance(const engine::TemplateRef& objectTemplate,
                                                                 engine::Transform* parent,
                                                                 const ExtraDataSelector& extraData) {
    return Instantiate(objectTemplate, parent, std::nullopt, std::nullopt, extraData);
}

engine::GameObject& ObjectsFactory::CreateNewSceneObjectInstance(const engine::TemplateRef& objectTemplate,
                                                                 const engine::Vector3& position,
                                                                 const engine::Quaternion& rotation,
                                                                 engine::Transform* parent,
                                                                 const ExtraDataSelector& extraData) {
    return Instantiate(objectTemplate, parent, position, rotation, extraData);
}

engine::GameObject& ObjectsFactory::Instantiate(const engine::TemplateRef& objectTemplate, engine::Transform* parent,
                                                std::optional<engine::Vector3> position,
                                                std::optional<engine::Quaternion> rotation,
                                                const ExtraDataSelector& extraData) {
    // Both checks come before the loader is used, so a refused call leaves the world unchanged.
    if (!objectTemplate) throw util::ArgumentNullException("template");
    auto* engine = engine::Engine::Current();
    if (!engine) throw util::InvalidOperationException("Objects are created in a running engine");
    engine::SceneLoader loader(engine->GetWorld());
    engine::GameObject& copy = loader.Instantiate(objectTemplate, parent, position, rotation);
    InjectToComponents(copy, extraData);
    return copy;
}

void ObjectsFactory::InjectToComponents(engine::GameObject& object, const ExtraDataSelector& extraData) {
    const auto components = object.GetComponentsInChildren<engine::Component>(true);
    // Every component is exported before the first `Inject` runs; otherwise a low-ranked component
    // could not look up a marked one of higher rank. The list is a snapshot, so components added
    // during injection are not visited here.
    for (engine::Component* component : components) AddToContainer(*component);
    InjectByRank(components, *_container, extraData);
}

void ObjectsFactory::InjectToComponent(engine::Component& component, const IExtraData* extraData) {
    auto* target = dynamic_cast<IInjected*>(&component);
    // Asking for injection of a component that is not injectable is an error here, whereas
    // `InjectByRank` skips it. Nothing is caught, so the caller sees a failing `Inject`.
    if (!target) throw std::bad_cast();
    target->Inject(*_container, extraData);
}

void ObjectsFactory::LogError(const std::exception_ptr& error) { engine::ConsoleLog::Exception(error); }

}  // namespace composition
