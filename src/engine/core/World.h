#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

class World;

/// A loaded scene: a name and its root objects in order.
class Scene {
public:
    explicit Scene(std::string name) : _name(std::move(name)) {}
    const std::string& Name() const { return _name; }
    const std::vector<GameObject*>& RootObjects() const { return _roots; }

private:
    friend class World;
    std::string _name;
    std::vector<GameObject*> _roots;
};

/// Owns every scene object, the loaded scenes and the scene that keeps objects across loads, and
/// runs the components' life-cycle steps for the frame loop.
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// A new active object named `name`, under `parent` or at the root of the active scene.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);

    /// Marks an object (with its descendants) or a component for destruction at the end of the
    /// frame; its disable and destruction steps run then. Marking twice is harmless.
    void Destroy(GameObject& object);
    void Destroy(Component& component);

    /// Destroys an object (with its descendants) at once, running the steps as `Destroy` would.
    /// Never call it from a component step of the same world while the frame runs.
    void DestroyImmediate(GameObject& object) { DestroyNow(object); }

    /// Destroys marked objects and components now (the frame loop calls it at the end of a frame).
    void ProcessDestroyed();

    /// Keeps the root of `object` alive across scene loads.
    void DontDestroyOnLoad(GameObject& object);

    /// The scene new root objects go to: the last one created.
    Scene& ActiveScene();
    /// The scene of objects kept across loads.
    Scene& PersistentScene() { return *_persistent; }
    const Scene& PersistentScene() const { return *_persistent; }
    const std::vector<std::unique_ptr<Scene>>& LoadedScenes() const { return _scenes; }

    /// A new, empty scene that becomes the active one.
    Scene& CreateScene(std::string name);

    /// Destroys, at once, every loaded scene but `keep` with its objects; objects kept across
    /// loads stay. The scenes stop being loaded before their objects' steps run, so an object made
    /// in those steps goes to a live scene: `keep`, or a new one when nothing else is loaded.
    void UnloadScenes(const Scene* keep = nullptr);
    /// Destroys, at once, one loaded scene and its objects, as `UnloadScenes` does.
    void UnloadScene(Scene& scene);
    /// Destroys every object at once, the kept ones included (the engine's teardown).
    void DestroyAll();

    /// Every component that is a `T`, in the loaded scenes and among kept objects.
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = true) const {
        std::vector<T*> found;
        for (const auto& scene : _scenes) Collect(*scene, found, includeInactive);
        Collect(*_persistent, found, includeInactive);
        return found;
    }

    /// While a loading scope lives, new objects wait: their creation and enable steps run, in
    /// hierarchy order, when the outermost scope ends (after the loader set every field).
    class LoadingScope {
    public:
        explicit LoadingScope(World& world);
        ~LoadingScope() noexcept(false);
        LoadingScope(const LoadingScope&) = delete;
        LoadingScope& operator=(const LoadingScope&) = delete;

    private:
        World& _world;
    };

    // -- Frame steps, in the order the loop calls them ---------------------------------------

    /// Start steps of components that became active and enabled since the last call.
    void RunStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    /// Tells every active component that the application was paused or resumed.
    void SetApplicationPaused(bool paused);

    std::size_t ObjectCount() const { return _objects.size(); }

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    template <class T>
    static void Collect(const Scene& scene, std::vector<T*>& found, bool includeInactive) {
        for (const GameObject* root : scene._roots) root->CollectInChildren(found, includeInactive);
    }

    /// Runs the steps a component's new state calls for (creation, enable, disable).
    void RefreshComponent(Component& component);
    void Register(Component& component);
    /// Takes destroyed components off the step lists (never while a step list runs).
    void DropDestroyedFromLists();
    void RunStep(std::vector<Component*>& list, void (Component::*step)(), const char* name);
    /// Runs one step of one component; an error it raises is logged, not passed on.
    void Step(Component& component, void (Component::*step)(), const char* name);
    static void ReportStepError(const Component& component, const char* step);

    /// Destroys the objects of scenes already taken off the loaded ones.
    void DestroyScenes(const std::vector<std::unique_ptr<Scene>>& scenes);
    void AddRoot(GameObject& object, Scene& scene);
    void RemoveFromParentOrScene(GameObject& object);
    void DestroyNow(GameObject& object);
    /// Destroys whole trees at once: their steps run, then nothing refers to them, then they go.
    void DestroyTreesNow(const std::vector<GameObject*>& roots);
    void DestroyComponentNow(Component& component);
    void DeleteObject(GameObject& object);

    std::vector<std::unique_ptr<GameObject>> _objects;
    std::vector<std::unique_ptr<Scene>> _scenes;
    std::unique_ptr<Scene> _persistent;
    std::vector<Component*> _updaters;
    std::vector<Component*> _fixedUpdaters;
    std::vector<Component*> _lateUpdaters;
    std::vector<Component*> _pendingStart;
    std::vector<GameObject*> _destroyedObjects;
    std::vector<Component*> _destroyedComponents;
    std::vector<GameObject*> _loadedRoots;
    int _loadingDepth = 0;
};

}  // namespace engine
