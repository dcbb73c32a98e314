#include "engine/core/SceneManager.h"

#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"

namespace engine {

SceneManager::SceneManager(World& world, Resources* resources) : _world(world), _resources(resources) {}

void SceneManager::LoadScene(const std::string& name) {
    Resources::Document document;
    try {
        document = (_resources ? *_resources : Resources::Current()).LoadScene(name);
    } catch (const std::exception& error) {
        throw SceneLoadException(std::string("Cannot load the scene '") + name + "': " + error.what());
    }
    if (_inFrame) {
        _pending.emplace(name, std::move(document));
    } else {
        LoadNow(name, document);
    }
}

void SceneManager::CheckScene(const std::string& name) {
    try {
        (_resources ? *_resources : Resources::Current()).LoadScene(name);
    } catch (const std::exception& error) {
        throw SceneLoadException(std::string("Cannot load the scene '") + name + "': " + error.what());
    }
}

void SceneManager::ProcessPending() {
    if (!_pending) return;
    auto [name, document] = std::move(*_pending);
    _pending.reset();
    LoadNow(name, document);
}

void SceneManager::LoadNow(const std::string& name, const Resources::Document& document) {
    _world.UnloadScenes();
    Scene& scene = _world.CreateScene(name);
    _activeName = name;
    SceneLoader(_world, _resources ? *_resources : Resources::Current()).LoadObjects(*document, "scenes/" + name);
    _sceneLoaded.Invoke(scene);
}

}  // namespace engine
