/*
 * Replaces the loaded scenes with one read by name, at once or later. LoadScene reads the file
 * first, then either calls LoadNow or stores the request in the single pending slot, which
 * ProcessPending empties when no frame, load or DeferLoads is in the way.
 */
#include "engine/core/SceneManager.h"

#include <exception>
#include <utility>

#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"

namespace engine {

SceneManager::SceneManager(World& world, Resources* resources) : _world(world), _resources(resources) {}

Resources::Document SceneManager::ReadScene(const std::string& name) const {
    try {
        return (_resources ? *_resources : Resources::Current()).LoadScene(name);
    } catch (const std::exception& error) {
        throw SceneLoadException(std::string("Cannot load the scene '") + name + "': " + error.what());
    }
}

void SceneManager::LoadScene(const std::string& name) {
    Resources::Document document = ReadScene(name);
    if (_inFrame || _loading || _deferring > 0) {
        // True only when a DeferLoads alone holds the load back, which lets the last one to end
        // start it. Otherwise the request waits for the frame loop's call to ProcessPending.
        _pendingDeferred = !_inFrame && !_loading;
        _pending.emplace(name, std::move(document));
        return;
    }
    // A request left waiting by an earlier load is older than this one, so it is dropped.
    _pending.reset();
    _pendingDeferred = false;
    LoadNow(name, document);
}

SceneManager::DeferLoads::~DeferLoads() {
    if (--_scenes._deferring == 0 && _scenes._pendingDeferred) _scenes.ProcessPending();
}

void SceneManager::CheckScene(const std::string& name) { ReadScene(name); }

void SceneManager::ProcessPending() {
    if (!_pending || _inFrame || _loading || _deferring > 0) return;
    auto [name, document] = std::move(*_pending);
    // Emptied before the load starts, so a request made during LoadNow lands in a free slot and is
    // not wiped afterwards.
    _pending.reset();
    _pendingDeferred = false;
    try {
        LoadNow(name, document);
    } catch (...) {
        ConsoleLog::Exception(std::current_exception(), "Cannot load the scene '" + name + "'");
    }
}

void SceneManager::LoadNow(const std::string& name, const Resources::Document& document) {
    // Scenes asked for by the steps below wait for this load to finish.
    struct Busy {
        // The destructor clears the flag on an exception too; otherwise every later load would
        // wait forever.
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(_loading);

    Scene* scene = nullptr;
    {
        // The new objects wake once the old scenes are gone.
        World::LoadingScope loading(_world);
        scene = &_world.CreateScene(name);
        try {
            SceneLoader(_world, _resources ? *_resources : Resources::Current())
                .LoadObjects(*document, "scenes/" + name);
        } catch (...) {
            _world.UnloadScene(*scene);  // empty: the loader took back what it built
            _sceneLoadFailed.Invoke(name);
            throw;
        }
        _world.UnloadScenes(scene);
    }
    // Set only after success, so a failed load keeps the previous name.
    _activeName = name;
    _sceneLoaded.Invoke(*scene);
}

}  // namespace engine
