/*
 * Gathers objects and components by id while a scene file is read, and connects the references
 * between them afterwards. Registration fills two maps, each deferred reference goes into one
 * queue, and ResolveReferences runs the queued callbacks against the maps. It must therefore come
 * after the last registration, while the registered objects are still at the same addresses.
 * Templates and sprites do not wait: they are loaded at once, and their errors become FieldError.
 */
#include "engine/core/LoadContext.h"

#include "engine/core/GameObject.h"

namespace engine {

void LoadContext::DeferObject(const std::string& id, std::function<void(GameObject&)> assign) {
    // The location is copied now because it will have moved on by the time the reference is
    // resolved. An empty `assign` would make the entry look like a component reference.
    _deferred.push_back({id, _location, {}, std::move(assign), {}});
}

void LoadContext::DeferComponent(const std::string& id, std::string expected, std::function<bool(Component&)> assign) {
    _deferred.push_back({id, _location, std::move(expected), {}, std::move(assign)});
}

TemplateRef LoadContext::Template(const std::string& name) {
    try {
        return {name, _resources.LoadTemplate(name)};
    } catch (const std::exception& error) {
        throw FieldError(error.what());
    }
}

Sprite LoadContext::SpriteNamed(const std::string& name) {
    try {
        return _resources.LoadSprite(name);
    } catch (const std::exception& error) {
        throw FieldError(error.what());
    }
}

void LoadContext::CheckNewId(const std::string& id, const std::string& where) const {
    // Objects and components share one id space, so an id can never match in both maps.
    if (_objects.count(id) || _components.count(id)) throw FieldError(where + ": the id '" + id + "' is used twice");
}

void LoadContext::AddObject(const std::string& id, GameObject& object, const std::string& where) {
    CheckNewId(id, where);
    _objects.emplace(id, &object);
}

void LoadContext::AddComponent(const std::string& id, Component& component, const std::string& where) {
    CheckNewId(id, where);
    _components.emplace(id, &component);
}

// Callbacks must not defer further references, since growing the vector would invalidate this
// loop.
void LoadContext::ResolveReferences() {
    for (Deferred& reference : _deferred) {
        const auto object = _objects.find(reference.id);
        const auto component = _components.find(reference.id);
        if (reference.assignObject) {
            if (object != _objects.end()) {
                reference.assignObject(*object->second);
            } else if (component != _components.end()) {
                // A component's id used where an object is wanted stands for the object that owns
                // it.
                reference.assignObject(component->second->Owner());
            } else {
                throw FieldError(reference.location + ": no object with the id '" + reference.id + "'");
            }
            continue;
        }
        if (component != _components.end()) {
            if (!reference.assignComponent(*component->second)) {
                throw FieldError(reference.location + ": the component '" + reference.id + "' is not a " + reference.expected);
            }
        } else if (object != _objects.end()) {
            bool found = false;
            for (const auto& candidate : object->second->Components()) {
                // `assign` both tests the type and stores the component, so stopping here keeps
                // the first match.
                if (reference.assignComponent(*candidate)) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                throw FieldError(reference.location + ": the object '" + reference.id + "' has no " + reference.expected);
            }
        } else {
            throw FieldError(reference.location + ": no component or object with the id '" + reference.id + "'");
        }
    }
    _deferred.clear();
}

}  // namespace engine
