/*
 * Keeps component types findable by name and by C++ type, through one owning list and two indexes
 * that point into it. `Register` builds a description and hands it to `Add`, which makes its
 * checks before it changes a container, so a refused type leaves the registry as it was. The three
 * containers must describe the same set of types.
 */
#include "engine/core/ComponentRegistry.h"

#include "util/Errors.h"

namespace engine {

ComponentRegistry& ComponentRegistry::Global() {
    static ComponentRegistry registry;
    return registry;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    const auto it = _byName.find(std::string(name));
    return it == _byName.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    const auto it = _byType.find(type);
    return it == _byType.end() ? nullptr : it->second;
}

const ComponentType& ComponentRegistry::Add(ComponentType type) {
    if (type.Name.empty()) throw util::ArgumentException("A component type needs a name", "name");
    if (_byName.count(type.Name)) {
        throw util::InvalidOperationException("The component type '" + type.Name + "' is registered already");
    }
    if (_byType.count(type.Type)) {
        throw util::InvalidOperationException("The type registered as '" + type.Name + "' is registered already as '" +
                                              _byType.at(type.Type)->Name + "'");
    }
    // Compares each field with those before it, because `FindField` returns the first match and a
    // second field of that name could not be reached.
    for (std::size_t i = 0; i < type.Fields.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (type.Fields[i].Name == type.Fields[j].Name) {
                throw util::InvalidOperationException("The component type '" + type.Name + "' lists the field '" +
                                                      type.Fields[i].Name + "' twice");
            }
        }
    }
    // Each description has its own allocation, so pointers in the indexes survive growth of
    // `_types`.
    _types.push_back(std::make_unique<ComponentType>(std::move(type)));
    const ComponentType& added = *_types.back();
    _byName.emplace(added.Name, &added);
    _byType.emplace(added.Type, &added);
    return added;
}

void ComponentRegistry::Unregister(std::string_view name) {
    const ComponentType* type = Find(name);
    if (!type) return;
    _byName.erase(type->Name);
    _byType.erase(type->Type);
    // Goes last: it frees the object from which both erasures above read their keys.
    std::erase_if(_types, [&](const auto& t) { return t.get() == type; });
}

}  // namespace engine
