#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "composition/Container.h"
#include "composition/IDIService.h"
#include "composition/ObjectsFactory.h"
#include "engine/core/Component.h"
#include "tasks/CancellationToken.h"
#include "util/Event.h"

namespace engine {
class Scene;
class SceneManager;
}

namespace composition {

class AppLifecycleEvents;

/// The root service component. It lives on a root object of the first scene for the whole run:
/// it builds the root container from the application's module, and after every scene load opens
/// that scene's scope, exports the marked components and injects every injectable component by
/// rank. Scene changes go through `ChangeContext`.
class DIService final : public engine::Component, public IDIService {
public:
    /// Makes the application's registration module; `DIService` runs one at its creation.
    using ModuleFactory = std::function<std::shared_ptr<IDiConfigurationModule>()>;

    /// The name of the first scene's scope.
    static constexpr const char* FirstSceneContainerName = "FirstSceneChildContainer";

    /// Sets what makes the application's module (the program sets it before the first scene loads).
    static void SetApplicationModule(ModuleFactory factory);

    ~DIService() override;

    composition::ObjectsFactory& ObjectsFactory() override;
    void ChangeContext(const std::string& contextName, std::shared_ptr<IDiConfigurationModule> module,
                       const std::string& sceneName) override;
    void CreateChildContainer(const std::string& containerName, std::shared_ptr<IDiConfigurationModule> module) override;
    void DisposeChildContainer() override;

    /// The root container; null before creation finished.
    Container* RootContainer() const noexcept { return _container.get(); }
    /// The current scene scope; null between scenes.
    Container* ChildContainer() const noexcept { return _childContainer.get(); }

    /// Creation: keeps the object across loads, builds the root container and subscribes to scene loads.
    void Awake() override;
    /// Cancels the global token.
    void OnDestroy() override;

private:
    void OnSceneLoaded(engine::Scene& scene);
    void OnSceneLoadFailed(const std::string& sceneName);
    void StopListeningToSceneLoads() noexcept;

    std::optional<composition::ObjectsFactory> _objectsFactory;
    std::unique_ptr<Container> _container;
    std::unique_ptr<Container> _childContainer;
    std::unique_ptr<Container> _disposedChildContainer;
    std::shared_ptr<IDiConfigurationModule> _newChildContainerConfigurationModule;
    std::optional<std::string> _newChildContainerName;
    std::optional<tasks::CancellationTokenSource> _globalToken;
    std::shared_ptr<IDiConfigurationModule> _applicationModule;
    engine::SceneManager* _scenes = nullptr;
    std::optional<util::Event<engine::Scene&>::SubscriptionId> _sceneLoadedSubscription;
    std::optional<util::Event<const std::string&>::SubscriptionId> _sceneLoadFailedSubscription;
    /// A change of context whose scene could not be built left the scene in place with its scope
    /// closed: the next change has nothing to close.
    bool _changeFailed = false;
};

/// Registers the composition's component types with the engine's registry, once.
void RegisterCompositionComponents();

}  // namespace composition
