#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace engine {

/// A value in a scene file that does not fit its field; the loader adds the file, the object
/// path and the field to the message.
class FieldError : public std::runtime_error {
public:
    explicit FieldError(const std::string& message) : std::runtime_error(message) {}
};

/// How one serialized field is read into a component.
struct FieldDescriptor {
    std::string Name;
    std::function<void(Component&, const Json&, LoadContext&)> Read;
};

/// A component type known by name to the scene loader: how to make one, the steps it takes and
/// its serialized fields.
struct ComponentType {
    std::string Name;
    std::type_index Type;
    std::function<std::unique_ptr<Component>()> Create;
    std::uint8_t Steps = AllSteps;
    std::vector<FieldDescriptor> Fields;
    /// Checks the values a file gave a new component together (raises `FieldError`); none when
    /// the type has no `void CheckFields() const`.
    std::function<void(const Component&)> CheckFields;

    const FieldDescriptor* FindField(std::string_view name) const {
        for (const FieldDescriptor& field : Fields) {
            if (field.Name == name) return &field;
        }
        return nullptr;
    }
};

/// The component types scenes and templates may name. Each type registers once, under the name
/// the files use.
class ComponentRegistry {
public:
    /// The registry the game registers its types with.
    static ComponentRegistry& Global();

    /// Registers `T` (default-constructible) under `name`, with the fields its `Describe` lists
    /// and, when it has one, the `CheckFields` the loader runs once a file's fields are read.
    /// A second registration of the name or of the type is an error.
    template <class T>
    const ComponentType& Register(std::string name) {
        ComponentType type{name, std::type_index(typeid(T)), [] { return std::make_unique<T>(); }, StepsOf<T>(), {},
                           {}};
        if constexpr (requires(FieldList<T> & fields) { T::Describe(fields); }) {
            for (const auto& field : FieldList<T>::Of().All()) {
                auto reader = [read = field.Read](Component& component, const Json& value, LoadContext& context) {
                    read(static_cast<T&>(component), value, context);
                };
                type.Fields.push_back({field.Name, std::move(reader)});
            }
        }
        if constexpr (requires(const T& component) { component.CheckFields(); }) {
            type.CheckFields = [](const Component& component) { static_cast<const T&>(component).CheckFields(); };
        }
        return Add(std::move(type));
    }

    /// Registers `T` under `name` unless `T` is registered already, so a module's registration
    /// function may run more than once.
    template <class T>
    void RegisterOnce(std::string name) {
        if (!Find(std::type_index(typeid(T)))) Register<T>(std::move(name));
    }

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;

    /// Forgets a type (for tests that register their own).
    void Unregister(std::string_view name);

private:
    const ComponentType& Add(ComponentType type);

    std::vector<std::unique_ptr<ComponentType>> _types;
    std::unordered_map<std::string, const ComponentType*> _byName;
    std::unordered_map<std::type_index, const ComponentType*> _byType;
};

/// Member names of an enumeration, as scene files write them. Register once per enumeration:
/// `EnumNames<Kind>::Set({{"Obstacle", Kind::Obstacle}, {"Heart", Kind::Heart}});`
template <class E>
struct EnumNames {
    static std::vector<std::pair<std::string, E>>& Members() {
        static std::vector<std::pair<std::string, E>> members;
        return members;
    }
    static void Set(std::vector<std::pair<std::string, E>> members) { Members() = std::move(members); }
};

}  // namespace engine
