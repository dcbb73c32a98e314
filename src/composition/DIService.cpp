/*
 * Ties the life of the containers to the engine's scene loads. `Awake` builds the root container
 * and subscribes to the scene manager; `ChangeContext` closes the current scope, stores the next
 * scope's name and module, and requests the scene. `OnSceneLoaded` uses the stored values to open
 * the new scope, renews the scene token and injects the components. If the load fails, the stored
 * values are dropped and a flag lets the next `ChangeContext` proceed without an open scope.
 */
#include "composition/DIService.h"

#include "composition/AppLifecycleEvents.h"
#include "composition/CancelationTokensHolder.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "util/Errors.h"

namespace composition {

namespace {

DIService::ModuleFactory& ApplicationModule() {
    // A function-local static is built at first use, so the factory can be set even while other
    // statics are being initialised.
    static DIService::ModuleFactory factory;
    return factory;
}

engine::Engine& CurrentEngine() {
    auto* engine = engine::Engine::Current();
    if (!engine) throw util::InvalidOperationException("DIService needs a running engine");
    return *engine;
}

}  // namespace

// `Awake` reads the factory once, so a later change does not affect a service that is already set
// up.
void DIService::SetApplicationModule(ModuleFactory factory) { ApplicationModule() = std::move(factory); }

DIService::~DIService() {
    // The handlers capture `this`, so they must be gone before the object is. After `OnDestroy`
    // this call finds nothing left to remove.
    StopListeningToSceneLoads();
    // Scopes go before the root, newest objects first.
    _objectsFactory.reset();
    _childContainer.reset();
    _disposedChildContainer.reset();
    _container.reset();
}

void DIService::Awake() {
    engine::World& world = GetWorld();
    // A surplus service leaves before creating anything: its `_container` stays null, which
    // `OnDestroy` tests, and it never subscribes to scene loads.
    if (world.FindObjectsOfType<DIService>(false).size() > 1) {
        world.Destroy(Owner());
        return;
    }
    if (GetTransform().Parent()) {
        throw util::InvalidOperationException("'" + Owner().Name() + "' must be the root object in the scene hierarchy");
    }
    world.DontDestroyOnLoad(Owner());
    engine::Engine& engine = CurrentEngine();
    engine.Frames().SetTargetFrameRate(60);
    auto& lifecycle = Owner().AddComponent<AppLifecycleEvents>();

    // Must exist before the container is configured, because the tokens holder takes its token
    // from here.
    _globalToken.emplace();
    _container = std::make_unique<Container>();
    _container->Configure([&](RegistrationBlock& block) {
        block.ExportInstance<CancelationTokensHolder>(std::make_unique<CancelationTokensHolder>(_globalToken->Token()));
        block.ExportInstance<IDIService>(*this);
        block.ExportInstance<IAppLifecycleEvents>(lifecycle);
    });
    // The module runs after the built-in exports, so it can look them up, and an export of the
    // same type replaces the built-in one.
    if (const auto& factory = ApplicationModule()) {
        _applicationModule = factory();
        if (_applicationModule) {
            _container->Configure(*_applicationModule);
            _applicationModule->ForceCreateInstances(*_container);
        }
    }
    // No `ChangeContext` precedes the first scene, so its scope name is stored here for
    // `OnSceneLoaded` to pick up.
    _newChildContainerName = FirstSceneContainerName;
    _scenes = &engine.Scenes();
    // Subscribed last, since the handler needs the finished root container.
    _sceneLoadedSubscription = _scenes->SceneLoaded().Subscribe([this](engine::Scene& scene) { OnSceneLoaded(scene); });
    _sceneLoadFailedSubscription =
        _scenes->SceneLoadFailed().Subscribe([this](const std::string& name) { OnSceneLoadFailed(name); });
}

void DIService::OnDestroy() {
    StopListeningToSceneLoads();
    // Cancels while the containers and their objects still exist; they are destroyed later, in the
    // destructor. The scene token is linked to this one and is cancelled with it.
    if (_container && _globalToken) _globalToken->Cancel();
}

// Resets both ids, so a repeated call does nothing.
void DIService::StopListeningToSceneLoads() noexcept {
    if (_sceneLoadedSubscription && _scenes) _scenes->SceneLoaded().Unsubscribe(*_sceneLoadedSubscription);
    if (_sceneLoadFailedSubscription && _scenes) _scenes->SceneLoadFailed().Unsubscribe(*_sceneLoadFailedSubscription);
    _sceneLoadedSubscription.reset();
    _sceneLoadFailedSubscription.reset();
}

void DIService::OnSceneLoaded(engine::Scene& /*scene*/) {
    engine::ConsoleLog::Info("DIService: a new context is created; injecting the scene components");
    // Raises if the previous scope is still open, so a scene loaded without `ChangeContext` or
    // `DisposeChildContainer` first is refused here. A load with no stored name gives a scope with
    // an empty name.
    CreateChildContainer(_newChildContainerName.value_or(""), _newChildContainerConfigurationModule);
    _newChildContainerConfigurationModule.reset();
    _newChildContainerName.reset();
    // Renewed before the injection below, so components that ask for the scene token while being
    // injected get the new scene's token.
    _container->Locate<CancelationTokensHolder>().CreateSceneToken();

    const auto components = GetWorld().FindObjectsOfType<engine::Component>(true);
    // The whole list passes through this step before injection starts, so what a component can be
    // given does not depend on its place in the list.
    for (engine::Component* component : components) ObjectsFactory::AddToContainer(*component, *_container, *_childContainer);
    ObjectsFactory::InjectByRank(components, *_childContainer);
}

void DIService::OnSceneLoadFailed(const std::string& sceneName) {
    if (_childContainer || !_newChildContainerName) return;  // no change of context was waiting for it
    engine::ConsoleLog::Warning("DIService: the scene '" + sceneName + "' of the context '" + *_newChildContainerName +
                                "' could not be built; the current scene stays, without a scope, until the next "
                                "ChangeContext");
    _newChildContainerName.reset();
    _newChildContainerConfigurationModule.reset();
    // The scope was already moved away, so without this flag the next `ChangeContext` would raise
    // in `DisposeChildContainer`. A failed first load ends here too, because `Awake` stored a name
    // and no scope is open yet.
    _changeFailed = true;
}

composition::ObjectsFactory& DIService::ObjectsFactory() {
    if (!_objectsFactory) throw util::InvalidOperationException("There is no object factory before the first scene scope");
    return *_objectsFactory;
}

void DIService::CreateChildContainer(const std::string& containerName, std::shared_ptr<IDiConfigurationModule> module) {
    if (!_container) throw util::InvalidOperationException("DIService has no root container");
    if (_childContainer) {
        throw util::InvalidOperationException("Prev. child container not disposed name:" + _childContainer->Name());
    }
    _childContainer = _container->CreateChildScope(containerName);
    if (module) {
        _childContainer->Configure(*module);
        module->ForceCreateInstances(*_childContainer);
    }
    // Replaces the factory made for the closed scope before that scope is destroyed on the next
    // line.
    _objectsFactory.emplace(*_container, *_childContainer);
    _disposedChildContainer.reset();
}

void DIService::DisposeChildContainer() {
    if (!_childContainer) throw util::NullReferenceException("Child container is NULL");
    // Closed, not yet disposed: it serves no lookup from now on, but what it built stays alive
    // for the components of the scene being left, which may still run steps in this frame and
    // their destruction steps at the unload. The next scope replaces it after that; until then
    // the factory raises the scope's disposed error.
    _childContainer->Close();
    // The move leaves `_childContainer` null, which `CreateChildContainer` requires.
    _disposedChildContainer = std::move(_childContainer);
}

void DIService::ChangeContext(const std::string& contextName, std::shared_ptr<IDiConfigurationModule> module,
                              const std::string& sceneName) {
    engine::ConsoleLog::Info("DIService name: " + Owner().Name() + ".ChangeContext(" + contextName + ", module, " +
                             sceneName + ")");
    // A scene that cannot be loaded is refused while everything is still in place.
    CurrentEngine().Scenes().CheckScene(sceneName);
    // An open scope is closed. With no scope after a failed load there is nothing to close. With
    // no scope and no failure, a change is still pending, and the call raises before the stored
    // name and module are overwritten.
    if (_childContainer || !_changeFailed) DisposeChildContainer();
    _changeFailed = false;
    _newChildContainerConfigurationModule = std::move(module);
    _newChildContainerName = contextName;
    // The holder lives in the root container, so it can still be located after the scene scope is
    // closed.
    _container->Locate<CancelationTokensHolder>().SceneTokenCancel();
    // Requested last, so the name and module are in place whenever the load event arrives.
    CurrentEngine().Scenes().LoadScene(sceneName);
}

void RegisterCompositionComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    // A name already in the registry is left alone, so calling this again changes nothing.
    if (!registry.Find("DIService")) registry.Register<DIService>("DIService");
    if (!registry.Find("AppLifecycleEvents")) registry.Register<AppLifecycleEvents>("AppLifecycleEvents");
}

}  // namespace composition
