/*
 * Creates objects, wakes and steps their components, and destroys them again. A component enters
 * the step lists when `RefreshComponent` first wakes it, and the update runs then call it only
 * while it is started and enabled, logging errors instead of passing them on. `Destroy` only flags
 * and queues; `ProcessDestroyed` empties the queues, and whole trees, from there or from a scene
 * unload, go through `DestroyTreesNow`. `_objects` owns the objects while the other lists hold
 * plain pointers, so those are purged before anything is freed.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/ImmediateDrawer.h"
#include "util/Errors.h"

namespace engine {

World::World() : _persistent(std::make_unique<Scene>("DontDestroyOnLoad")) {}

World::~World() { DestroyAll(); }

void World::DestroyAll() {
    UnloadScenes();
    // The roots are passed as a copy because `DestroyTreesNow` takes each root off
    // `_persistent->_roots` while it walks the list it was given.
    DestroyTreesNow(std::vector<GameObject*>(_persistent->_roots));
}

// ---------------------------------------------------------------------------------------------
// Objects and scenes
// ---------------------------------------------------------------------------------------------

GameObject& World::CreateObject(std::string name, Transform* parent) {
    auto object = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& created = *object;
    // `_index` must equal the object's position in `_objects`; `DeleteObject` relies on it to find
    // the slot without a search.
    created._index = _objects.size();
    _objects.push_back(std::move(object));
    if (parent) {
        if (parent->Owner()._destroyed) {
            throw util::InvalidOperationException("Cannot add a child to the destroyed object '" + parent->Path() + "'");
        }
        created._transform._parent = parent;
        parent->_children.push_back(&created._transform);
        created._activeInHierarchy = parent->Owner()._activeInHierarchy;
    } else {
        AddRoot(created, ActiveScene());
    }
    // An object under a parent that is itself loading is not listed, because the walk at the end
    // of the load reaches it through that parent. The `_loading` flag makes `RefreshComponent`
    // return early until then.
    if (_loadingDepth > 0) {
        // The top objects of what a load builds; their trees wake up when the load ends.
        if (!parent || !parent->Owner()._loading) _loadedRoots.push_back(&created);
        created._loading = true;
    }
    return created;
}

Scene& World::ActiveScene() {
    // Asking for the active scene can create one, so a root object always has a scene to go to.
    if (_scenes.empty()) CreateScene("Untitled");
    return *_scenes.back();
}

Scene& World::CreateScene(std::string name) {
    _scenes.push_back(std::make_unique<Scene>(std::move(name)));
    return *_scenes.back();
}

void World::DontDestroyOnLoad(GameObject& object) {
    // The whole tree moves, not just `object`: a child cannot belong to another scene than its
    // root, since only roots are listed in a scene.
    GameObject& root = object._transform.Root().Owner();
    if (root._scene == _persistent.get()) return;
    RemoveFromParentOrScene(root);
    AddRoot(root, *_persistent);
}

void World::UnloadScenes(const Scene* keep) {
    std::vector<std::unique_ptr<Scene>> unloading;
    for (auto& scene : _scenes) {
        // Moving a scene out leaves a null entry in `_scenes`, and the erase below removes these.
        // The local vector then keeps the scenes alive until their roots have been taken off them
        // in `DestroyTreesNow`.
        if (scene.get() != keep) unloading.push_back(std::move(scene));
    }
    std::erase(_scenes, nullptr);
    DestroyScenes(unloading);
}

void World::UnloadScene(Scene& scene) {
    const auto it =
        std::find_if(_scenes.begin(), _scenes.end(), [&](const auto& loaded) { return loaded.get() == &scene; });
    if (it == _scenes.end()) throw util::InvalidOperationException("The scene '" + scene.Name() + "' is not loaded");
    std::vector<std::unique_ptr<Scene>> unloading;
    // Ownership moves to the local vector before the erase, which would otherwise free the scene
    // while its objects still point to it.
    unloading.push_back(std::move(*it));
    _scenes.erase(it);
    DestroyScenes(unloading);
}

void World::DestroyScenes(const std::vector<std::unique_ptr<Scene>>& scenes) {
    std::vector<GameObject*> roots;
    // The roots of all the scenes are gathered first so that they go as one batch: every disable
    // step runs before the first destruction step, across scenes too.
    for (const auto& scene : scenes) roots.insert(roots.end(), scene->_roots.begin(), scene->_roots.end());
    DestroyTreesNow(roots);
}

void World::AddRoot(GameObject& object, Scene& scene) {
    object._scene = &scene;
    scene._roots.push_back(&object);
}

// Leaves the object with neither parent nor scene, so the caller must attach it again or free it.
// The object must be in the list its `_parent` or `_scene` points to, as the result of the search
// is erased unchecked.
void World::RemoveFromParentOrScene(GameObject& object) {
    Transform& transform = object._transform;
    if (transform._parent) {
        auto& siblings = transform._parent->_children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), &transform));
        transform._parent = nullptr;
        // The kept world placement was worked out from the old parent and no longer holds.
        transform.MarkMoved();
    } else if (object._scene) {
        auto& roots = object._scene->_roots;
        roots.erase(std::find(roots.begin(), roots.end(), &object));
    }
    object._scene = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------------------------

// A failing step of one component goes to the console log; the frame and the other components
// go on, as the rest of the game must not stop for one broken behaviour.
void World::ReportStepError(const Component& component, const char* step) {
    // Call this only from inside a catch block, as `std::current_exception` is null elsewhere.
    // `typeid` on the reference gives the component's actual class, which is the key for the
    // registered name.
    const ComponentType* type = ComponentRegistry::Global().Find(std::type_index(typeid(component)));
    ConsoleLog::Exception(std::current_exception(),
                          std::string(step) + " of " + (type ? type->Name : std::string("a component")) + " on '" +
                              component._owner->_transform.Path() + "'");
}

void World::Step(Component& component, void (Component::*step)(), const char* name) {
    try {
        (component.*step)();
    } catch (...) {
        ReportStepError(component, name);
    }
}

// Compares the state a component should have with what it was last told (`_awake`, `_enabledSeen`)
// and runs only the steps that close the gap, so calling it again without a change does nothing. A
// component on an inactive object is not woken until a call finds the object active.
void World::RefreshComponent(Component& component) {
    GameObject& owner = *component._owner;
    if (owner._loading || component._destroyed) return;
    if (!component._awake) {
        if (!owner._activeInHierarchy) return;
        // Set before the step runs, so that a nested call from within `Awake` does not wake the
        // component twice.
        component._awake = true;
        Register(component);
        Step(component, &Component::Awake, "Awake");
    }
    // Worked out after `Awake`, which may itself have disabled or destroyed the component; in that
    // case `OnEnable` is not run.
    const bool enabled = component._enabled && owner._activeInHierarchy && !component._destroyed;
    if (enabled && !component._enabledSeen) {
        component._enabledSeen = true;
        // A component that is enabled, disabled and enabled again before its start is queued
        // twice; `RunStarts` skips the second entry because `_started` is set by then.
        if (!component._started) _pendingStart.push_back(&component);
        Step(component, &Component::OnEnable, "OnEnable");
    } else if (!enabled && component._enabledSeen) {
        component._enabledSeen = false;
        Step(component, &Component::OnDisable, "OnDisable");
    }
}

// The step bits are independent, so one component can be in several lists. Entries are appended on
// waking, which makes the order of waking the order of the steps.
void World::Register(Component& component) {
    if (component._steps & UpdateStep) _updaters.push_back(&component);
    if (component._steps & FixedUpdateStep) _fixedUpdaters.push_back(&component);
    if (component._steps & LateUpdateStep) _lateUpdaters.push_back(&component);
    // Once per component, when it wakes up, so the drawing step walks only the drawers.
    if (auto* drawer = dynamic_cast<ImmediateDrawer*>(&component)) _drawers.emplace_back(&component, drawer);
}

// Goes by the `_destroyed` flag, so the flag must be set, and the component still be allocated,
// when this runs.
void World::DropDestroyedFromLists() {
    const auto destroyed = [](const Component* component) { return component->_destroyed; };
    for (auto* list : {&_updaters, &_fixedUpdaters, &_lateUpdaters, &_pendingStart}) {
        list->erase(std::remove_if(list->begin(), list->end(), destroyed), list->end());
    }
    std::erase_if(_drawers, [&](const auto& entry) { return destroyed(entry.first); });
}

World::LoadingScope::LoadingScope(World& world) : _world(world) { ++_world._loadingDepth; }

World::LoadingScope::~LoadingScope() noexcept(false) {
    // Only the outermost scope wakes objects; an inner one just lowers the depth.
    if (--_world._loadingDepth > 0) return;
    auto roots = std::move(_world._loadedRoots);
    _world._loadedRoots.clear();
    // Creation and enable steps in hierarchy order: each object's components, then its children.
    std::vector<GameObject*> pending(roots.rbegin(), roots.rend());
    // `pending` is a stack, filled in reverse so that the first item comes off first. With roots A
    // and B, where A has children A1 and A2, it starts as [B, A]; A comes off, A2 and A1 are
    // pushed, and the order becomes A, A1, A2, B.
    while (!pending.empty()) {
        GameObject* object = pending.back();
        pending.pop_back();
        // Cleared object by object, so while a parent's components wake, its loaded children still
        // count as loading.
        object->_loading = false;
        if (object->_destroyed) continue;
        for (std::size_t i = 0; i < object->_components.size(); ++i) _world.RefreshComponent(*object->_components[i]);
        const auto& children = object->_transform._children;
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&(*it)->Owner());
    }
}

void World::RunStarts() {
    if (_pendingStart.empty()) return;
    std::vector<Component*> starting;
    // Starts queued by a `Start` step land in the emptied `_pendingStart` and run on the next
    // call, not in this loop.
    starting.swap(_pendingStart);
    for (Component* component : starting) {
        // A component disabled before its start is dropped here with `_started` still false, so
        // `RefreshComponent` queues it again when it is next enabled.
        if (component->_started || !component->_enabledSeen) continue;
        component->_started = true;
        Step(*component, &Component::Start, "Start");
    }
}

// Walks by index because a step may wake components, and the resulting appends can reallocate the
// list. A component marked by `Destroy` keeps stepping until `ProcessDestroyed`, as the mark does
// not clear `_enabledSeen`.
void World::RunStep(std::vector<Component*>& list, void (Component::*step)(), const char* name) {
    const std::size_t count = list.size();  // components added meanwhile wait for their start
    for (std::size_t i = 0; i < count; ++i) {
        Component* component = list[i];
        if (component->_started && component->_enabledSeen) Step(*component, step, name);
    }
}

void World::RunFixedUpdate() {
    RunStarts();
    RunStep(_fixedUpdaters, &Component::FixedUpdate, "FixedUpdate");
}

void World::RunUpdate() {
    RunStarts();
    RunStep(_updaters, &Component::Update, "Update");
}

// Runs no starts first: a component woken during `Update` is already listed here but is skipped
// until its `Start` has run.
void World::RunLateUpdate() { RunStep(_lateUpdaters, &Component::LateUpdate, "LateUpdate"); }

void World::RunImmediateGui(ImmediateGui& gui) {
    const std::size_t count = _drawers.size();  // drawers added meanwhile wait for their start
    for (std::size_t i = 0; i < count; ++i) {
        const auto [component, drawer] = _drawers[i];
        // Unlike `RunStep`, this also skips components that are marked for destruction or whose
        // object is.
        if (!component->_started || !component->_enabledSeen || component->_destroyed ||
            component->_owner->_destroyed) {
            continue;
        }
        try {
            drawer->OnImmediateGui(gui);
        } catch (...) {
            ReportStepError(*component, "OnImmediateGui");
        }
    }
}

void World::SetApplicationPaused(bool paused) {
    // The size is read again on each turn, so objects made by a pause step are visited too. The
    // references stay good when the vectors grow, because the objects and components are held by
    // pointer.
    for (std::size_t i = 0; i < _objects.size(); ++i) {
        GameObject& object = *_objects[i];
        if (!object._activeInHierarchy || object._destroyed) continue;
        for (std::size_t c = 0; c < object._components.size(); ++c) {
            Component& component = *object._components[c];
            if (!component._enabledSeen) continue;
            try {
                component.OnApplicationPause(paused);
            } catch (...) {
                ReportStepError(component, "OnApplicationPause");
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Destruction
// ---------------------------------------------------------------------------------------------

void World::Destroy(GameObject& object) {
    // The flag keeps an object from being queued twice. Only the object itself is flagged here;
    // its descendants follow in `DestroyTreesNow`.
    if (object._destroyed) return;
    object._destroyed = true;
    _destroyedObjects.push_back(&object);
}

void World::Destroy(Component& component) {
    if (component._destroyed) return;
    component._destroyed = true;
    _destroyedComponents.push_back(&component);
}

void World::ProcessDestroyed() {
    // One at a time from the front: a destruction step may mark more, and destroying an object
    // takes its marked descendants and components off these lists.
    while (!_destroyedComponents.empty() || !_destroyedObjects.empty()) {
        if (!_destroyedComponents.empty()) {
            Component* component = _destroyedComponents.front();
            _destroyedComponents.erase(_destroyedComponents.begin());
            // A component whose object is marked too is left to that object's destruction, which
            // runs its steps along with the rest of the tree.
            if (!component->_owner->_destroyed) DestroyComponentNow(*component);
            continue;
        }
        GameObject* object = _destroyedObjects.front();
        _destroyedObjects.erase(_destroyedObjects.begin());
        DestroyNow(*object);
    }
}

void World::DestroyComponentNow(Component& component) {
    component._destroyed = true;
    if (component._enabledSeen) {
        component._enabledSeen = false;
        Step(component, &Component::OnDisable, "OnDisable");
    }
    if (component._awake) Step(component, &Component::OnDestroy, "OnDestroy");
    // Must come before the erase below, which frees the component the lists still point to. The
    // search also waits until the steps are done, since they may have changed the component list.
    DropDestroyedFromLists();
    auto& components = component._owner->_components;
    const auto it = std::find_if(components.begin(), components.end(), [&](const auto& c) { return c.get() == &component; });
    if (it != components.end()) components.erase(it);
}

void World::DestroyNow(GameObject& root) { DestroyTreesNow({&root}); }

void World::DestroyTreesNow(const std::vector<GameObject*>& roots) {
    // Every object of the trees, parents before children.
    std::vector<GameObject*> tree(roots.begin(), roots.end());
    // The list grows while it is walked: each object appends its children, until the last level
    // adds none.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (Transform* child : tree[i]->_transform._children) tree.push_back(&child->Owner());
    }
    // The whole trees are marked before any step runs, so a step of one object (a contact that
    // ends as a body goes, say) cannot move another object of the trees out of them. Then disable
    // steps for all, then destruction steps for all. A step may add components: indices, not
    // iterators.
    for (GameObject* object : tree) {
        object->_destroyed = true;
        // `_freeing` is set only on objects going in this call, whereas `_destroyed` is also set
        // on objects still waiting in the queue. The purge below tests `_freeing` so that those
        // keep their entries.
        object->_freeing = true;
        for (auto& component : object->_components) component->_destroyed = true;
    }
    for (GameObject* object : tree) {
        for (std::size_t i = 0; i < object->_components.size(); ++i) {
            Component& component = *object->_components[i];
            if (component._enabledSeen) {
                component._enabledSeen = false;
                Step(component, &Component::OnDisable, "OnDisable");
            }
        }
    }
    for (GameObject* object : tree) {
        for (std::size_t i = 0; i < object->_components.size(); ++i) {
            Component& component = *object->_components[i];
            // A component that never woke gets no `OnDestroy`, just as it never got `Awake`.
            if (component._awake) Step(component, &Component::OnDestroy, "OnDestroy");
        }
    }
    // Nothing may still point at the trees once they are freed.
    const auto gone = [](const GameObject* object) { return object->_freeing; };
    std::erase_if(_destroyedObjects, gone);
    std::erase_if(_destroyedComponents, [](const Component* c) { return c->_owner->_freeing; });
    std::erase_if(_loadedRoots, gone);
    DropDestroyedFromLists();
    // Only the roots need detaching, as every other object goes together with its parent. Walking
    // `tree` backwards then frees children before their parents.
    for (GameObject* root : roots) RemoveFromParentOrScene(*root);
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) DeleteObject(**it);
}

void World::DeleteObject(GameObject& object) {
    const std::size_t index = object._index;
    // Fills the gap with the last object instead of shifting the rest. With five objects, deleting
    // index 1 moves the object at 4 into slot 1 and sets its `_index` to 1. That move assignment
    // already frees the deleted object, and the pop removes the emptied slot. The order of
    // `_objects` is therefore not the order of creation.
    if (index != _objects.size() - 1) {
        _objects[index] = std::move(_objects.back());
        _objects[index]->_index = index;
    }
    _objects.pop_back();  // frees the object and its components
}

}  // namespace engine
