#pragma once

#include <functional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Resources.h"

namespace engine {

class GameObject;

/// A template named by a scene field, with its parsed file.
struct TemplateRef {
    std::string Name;
    Resources::Document Data;

    explicit operator bool() const { return static_cast<bool>(Data); }
};

/// What field readers need from the loader: references to objects and components of the same
/// file, resolved once every object exists, and templates and sprites by name.
class LoadContext {
public:
    explicit LoadContext(Resources& resources) : _resources(resources) {}

    /// Calls `assign` with the object whose id is `id`, once all objects exist.
    void DeferObject(const std::string& id, std::function<void(GameObject&)> assign);

    /// Calls `assign` with the component whose id is `id` (or, for an object id, that object's
    /// first component accepted by `assign`); `assign` returns false for a component of the
    /// wrong type. `expected` names the type in messages.
    void DeferComponent(const std::string& id, std::string expected, std::function<bool(Component&)> assign);

    TemplateRef Template(const std::string& name);
    Sprite SpriteNamed(const std::string& name);

    // -- Used by the loader --------------------------------------------------------------------

    /// Where the field being read is, for messages ("object 'A/B', component 'C', field 'D'").
    void SetLocation(std::string location) { _location = std::move(location); }
    const std::string& Location() const { return _location; }

    void AddObject(const std::string& id, GameObject& object, const std::string& where);
    void AddComponent(const std::string& id, Component& component, const std::string& where);

    /// Resolves every deferred reference; a dangling one raises `FieldError` with its location.
    void ResolveReferences();

private:
    struct Deferred {
        std::string id;
        std::string location;
        std::string expected;  ///< empty for object references
        std::function<void(GameObject&)> assignObject;
        std::function<bool(Component&)> assignComponent;
    };

    void CheckNewId(const std::string& id, const std::string& where) const;

    Resources& _resources;
    std::string _location;
    std::unordered_map<std::string, GameObject*> _objects;
    std::unordered_map<std::string, Component*> _components;
    std::vector<Deferred> _deferred;
};

}  // namespace engine
