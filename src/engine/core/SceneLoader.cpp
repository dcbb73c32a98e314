/*
 * Turns a parsed scene or template document into live objects in a world, or fails as a whole.
 * Both public paths end in Build, which walks the "objects" array; BuildObject creates one object,
 * its components and then its children, depth first. A LoadContext shared by the whole walk
 * collects the ids, and references are resolved only after the last object exists. Errors start as
 * a FieldError naming the place, gain outer context on the way up, and leave Build as a
 * SceneLoadException prefixed with the source.
 */
#include "engine/core/SceneLoader.h"

#include <nlohmann/json.hpp>

#include "engine/core/FieldCodec.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// Raises on the first key outside the known list, so a misspelt key such as "postion" fails the
// load instead of being silently ignored.
void CheckKeys(const Json& description, std::initializer_list<const char*> known, const std::string& where) {
    for (const auto& [key, value] : description.items()) {
        bool found = false;
        for (const char* name : known) found = found || key == name;
        if (!found) throw FieldError(where + ": unknown key '" + key + "'");
    }
}

// An absent key leaves the caller's default in out. A key that is present but null does not count
// as absent: it goes to the codec like any other value. Codec errors are rethrown with the object
// and key in front.
template <class V>
void ReadOptional(const Json& description, const char* key, V& out, LoadContext& context, const std::string& where) {
    const auto it = description.find(key);
    if (it == description.end()) return;
    try {
        FieldCodec<V>::Read(*it, out, context);
    } catch (const FieldError& error) {
        throw FieldError(where + ", " + key + ": " + error.what());
    }
}

}  // namespace

SceneLoader::SceneLoader(World& world, Resources& resources, const ComponentRegistry& registry)
    : _world(world), _resources(resources), _registry(registry) {}

// Without a parent or a single-root rule, an empty "objects" array is valid here and gives an
// empty list.
std::vector<GameObject*> SceneLoader::LoadObjects(const Json& document, const std::string& source) {
    return Build(document, source, nullptr, false, std::nullopt, std::nullopt);
}

// Calling front() is valid because Build, told to expect a single root, raises unless the array
// holds exactly one entry.
GameObject& SceneLoader::Instantiate(const Json& templateDocument, const std::string& source, Transform* parent,
                                     std::optional<Vector3> position, std::optional<Quaternion> rotation) {
    return *Build(templateDocument, source, parent, true, position, rotation).front();
}

GameObject& SceneLoader::Instantiate(const TemplateRef& templateRef, Transform* parent, std::optional<Vector3> position,
                                     std::optional<Quaternion> rotation) {
    if (!templateRef) throw SceneLoadException("No template to copy (the reference is empty)");
    return Instantiate(*templateRef.Data, "templates/" + templateRef.Name, parent, position, rotation);
}

std::vector<GameObject*> SceneLoader::Build(const Json& document, const std::string& source, Transform* parent,
                                            bool singleRoot, std::optional<Vector3> position,
                                            std::optional<Quaternion> rotation) {
    std::vector<GameObject*> roots;
    // Opened outside the try block, so the clean-up in the handler still runs inside this scope;
    // it closes only after the failed roots are destroyed or the load has succeeded.
    World::LoadingScope loading(_world);
    try {
        LoadContext context(_resources);
        if (!document.is_object()) ThrowExpected("an object with \"objects\"", document);
        CheckKeys(document, {"objects"}, "the file");
        const auto objects = document.find("objects");
        if (objects == document.end() || !objects->is_array()) {
            throw FieldError("the file: expected an array \"objects\"");
        }
        if (singleRoot && objects->size() != 1) {
            throw FieldError("a template has exactly one root object, this one has " + std::to_string(objects->size()));
        }
        // Under a parent, messages start from the parent's full path, yet depth still starts at 1:
        // the limit counts levels within the file, not within the world.
        for (const Json& description : *objects) {
            BuildObject(description, parent, context, parent ? parent->Path() : "", 1, &roots);
        }
        // Has to follow the loop, since a field may refer to an id that is described further down
        // the file.
        context.ResolveReferences();
        if (singleRoot) {
            // The position and rotation given are world values, applied after the file's local
            // ones and replacing them. Each one left out keeps what the file says.
            Transform& root = roots.front()->GetTransform();
            if (position) root.SetPosition(*position);
            if (rotation) root.SetRotation(*rotation);
        }
    } catch (const std::exception& error) {
        for (GameObject* root : roots) _world.DestroyImmediate(*root);
        throw SceneLoadException(source + ": " + error.what());
    }
    return roots;
}

// Creates the object before its components and children, so that both have something to attach to.
// Only root objects are given a roots list; children pass null because they hang under a root that
// is already listed.
GameObject& SceneLoader::BuildObject(const Json& description, Transform* parent, LoadContext& context,
                                     const std::string& parentPath, int depth, std::vector<GameObject*>* roots) {
    if (!description.is_object()) ThrowExpected("an object description", description);
    const auto nameIt = description.find("name");
    // A name of the wrong kind counts as empty for now, so the depth and key checks can still
    // build a path for their messages; it is rejected further down. With parent path "A/B" and
    // name "C" the path is "A/B/C", and a root without a parent is just "C".
    const std::string name = nameIt != description.end() && nameIt->is_string() ? nameIt->get<std::string>() : "";
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    const std::string where = "object '" + path + "'";
    // Checked before anything is created at this level: depth 128 is still built, while its child
    // at 129 raises.
    if (depth > MaxDepth) {
        throw FieldError(where + ": nested deeper than " + std::to_string(MaxDepth) + " levels");
    }
    CheckKeys(description, {"id", "name", "active", "position", "rotation", "scale", "components", "children"}, where);
    if (nameIt != description.end() && !nameIt->is_string()) {
        throw FieldError(where + ", name: expected a string, got " + JsonKind(*nameIt));
    }

    GameObject& object = _world.CreateObject(name, parent);
    if (roots) roots->push_back(&object);  // known at once, so a failure below can take it away
    if (const auto id = description.find("id"); id != description.end()) {
        if (!id->is_string()) throw FieldError(where + ", id: expected a string, got " + JsonKind(*id));
        context.AddObject(id->get<std::string>(), object, where);
    }
    // These defaults stand for keys the file omits: active, at the parent's origin, unrotated and
    // at scale one.
    bool active = true;
    ReadOptional(description, "active", active, context, where);
    Vector3 position{0.0f};
    Quaternion rotation = IdentityRotation();
    Vector3 scale{1.0f};
    ReadOptional(description, "position", position, context, where);
    ReadOptional(description, "rotation", rotation, context, where);
    ReadOptional(description, "scale", scale, context, where);
    Transform& transform = object.GetTransform();
    transform.SetLocalPosition(position);
    transform.SetLocalRotation(rotation);
    transform.SetLocalScale(scale);
    object.SetActive(active);

    if (const auto components = description.find("components"); components != description.end()) {
        if (!components->is_array()) throw FieldError(where + ", components: expected an array, got " + JsonKind(*components));
        for (const Json& component : *components) BuildComponent(object, component, context, path);
    }
    if (const auto children = description.find("children"); children != description.end()) {
        if (!children->is_array()) throw FieldError(where + ", children: expected an array, got " + JsonKind(*children));
        for (const Json& child : *children) BuildObject(child, &transform, context, path, depth + 1, nullptr);
    }
    return object;
}

// Looks up the type by name, attaches a new component and then fills it in. The id is recorded
// before the fields are read, and each error names the object path and, once known, the component
// type.
void SceneLoader::BuildComponent(GameObject& object, const Json& description, LoadContext& context,
                                 const std::string& path) {
    std::string where = "object '" + path + "'";
    if (!description.is_object()) throw FieldError(where + ": expected a component description, got " + JsonKind(description));
    const auto typeIt = description.find("type");
    if (typeIt == description.end() || !typeIt->is_string()) throw FieldError(where + ": a component needs a \"type\" name");
    // A reference into the JSON, not a copy, so it is valid only while the description lives.
    const std::string& typeName = typeIt->get_ref<const std::string&>();
    where += ", component '" + typeName + "'";
    CheckKeys(description, {"type", "id", "enabled", "fields"}, where);
    const ComponentType* type = _registry.Find(typeName);
    if (!type) throw FieldError(where + ": no component type of that name is registered");

    Component& component = object.AddComponent(type->Create(), type->Steps);
    if (const auto id = description.find("id"); id != description.end()) {
        if (!id->is_string()) throw FieldError(where + ", id: expected a string, got " + JsonKind(*id));
        context.AddComponent(id->get<std::string>(), component, where);
    }
    bool enabled = true;
    ReadOptional(description, "enabled", enabled, context, where);
    component.SetEnabled(enabled);

    const auto fields = description.find("fields");
    if (fields == description.end()) return;
    if (!fields->is_object()) throw FieldError(where + ", fields: expected an object, got " + JsonKind(*fields));
    // Walks the fields the file lists, not those the type has, so an unlisted field keeps the
    // value the component was created with.
    for (const auto& [name, value] : fields->items()) {
        const std::string location = where + ", field '" + name + "'";
        const FieldDescriptor* field = type->FindField(name);
        if (!field) throw FieldError(location + ": no such field");
        context.SetLocation(location);
        try {
            field->Read(component, value, context);
        } catch (const FieldError& error) {
            const std::string message = error.what();
            // A message starting with "." or "[" continues the field's path and is joined
            // directly, so "[2]: bad" under field 'Points' reads "field 'Points'[2]: bad". Other
            // messages are set off with ": ".
            throw FieldError(location + (message.rfind('.', 0) == 0 || message.rfind('[', 0) == 0 ? "" : ": ") + message);
        }
    }
    // Runs after the loop, so the check sees the listed fields together rather than half of them.
    if (type->CheckFields) {
        try {
            type->CheckFields(component);
        } catch (const FieldError& error) {
            throw FieldError(where + ", " + error.what());
        }
    }
}

}  // namespace engine
