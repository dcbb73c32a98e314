#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/LoadContext.h"
#include "engine/core/Math.h"
#include "engine/core/Resources.h"

namespace engine {

class GameObject;
class Transform;
class World;

/// A scene or template file that cannot be loaded; the message names the file, the object path,
/// the component and the field.
class SceneLoadException : public std::runtime_error {
public:
    explicit SceneLoadException(const std::string& message) : std::runtime_error(message) {}
};

/// Builds objects from scene and template files:
///
/// ```json
/// { "objects": [
///     { "id": "player", "name": "Player", "active": true,
///       "position": [0, 0, 0], "rotation": {"euler": [0, 90, 0]}, "scale": [1, 1, 1],
///       "components": [ { "type": "Runner", "id": "runner", "enabled": true,
///                         "fields": { "Speed": 4.5, "Target": "finish" } } ],
///       "children": [ ... ] } ] }
/// ```
///
/// Every key is checked: an unknown key, component type or field, a value of the wrong kind, a
/// reference to an id the file does not have, or a missing template or sprite fails the whole
/// load and leaves nothing behind. So does an object nested deeper than `MaxDepth` (a root object
/// is at depth 1). The creation steps of the new objects run once all of them exist and every
/// field is set.
class SceneLoader {
public:
    /// The deepest an object may sit in a file's hierarchy: a root object is at depth 1, its
    /// children at 2. Objects built from one file nest no deeper, so a load never runs out of stack.
    static constexpr int MaxDepth = 128;

    explicit SceneLoader(World& world, Resources& resources = Resources::Current(),
                         const ComponentRegistry& registry = ComponentRegistry::Global());

    /// The objects of a scene file at the root of the world's active scene; returns the roots.
    std::vector<GameObject*> LoadObjects(const Json& document, const std::string& source);

    /// A copy of a template's one root object, under `parent` (or at the root of the active
    /// scene), at a world position and rotation when given. References inside the template point
    /// into the copy.
    GameObject& Instantiate(const Json& templateDocument, const std::string& source, Transform* parent = nullptr,
                            std::optional<Vector3> position = std::nullopt,
                            std::optional<Quaternion> rotation = std::nullopt);

    GameObject& Instantiate(const TemplateRef& templateRef, Transform* parent = nullptr,
                            std::optional<Vector3> position = std::nullopt,
                            std::optional<Quaternion> rotation = std::nullopt);

private:
    std::vector<GameObject*> Build(const Json& document, const std::string& source, Transform* parent,
                                   bool singleRoot, std::optional<Vector3> position,
                                   std::optional<Quaternion> rotation);
    GameObject& BuildObject(const Json& description, Transform* parent, LoadContext& context,
                            const std::string& parentPath, int depth, std::vector<GameObject*>* roots);
    void BuildComponent(GameObject& object, const Json& description, LoadContext& context, const std::string& path);

    World& _world;
    Resources& _resources;
    const ComponentRegistry& _registry;
};

}  // namespace engine
