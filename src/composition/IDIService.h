#pragma once

#include <memory>
#include <string>

#include "composition/IDiConfigurationModule.h"

namespace composition {

class ObjectsFactory;

/// The application's root service: scene scopes, scene changes and the object factory.
class IDIService {
public:
    virtual ~IDIService() = default;

    /// The factory of the current scene scope.
    virtual composition::ObjectsFactory& ObjectsFactory() = 0;

    /// Closes the current scene scope, cancels the scene token and loads `sceneName`; its scope
    /// will be named `contextName` and configured with `module` (may be null). A scene that
    /// cannot be loaded raises `engine::SceneLoadException` before anything is closed.
    virtual void ChangeContext(const std::string& contextName, std::shared_ptr<IDiConfigurationModule> module,
                               const std::string& sceneName) = 0;

    /// Opens the scene scope `containerName`, configured with `module` when given.
    virtual void CreateChildContainer(const std::string& containerName, std::shared_ptr<IDiConfigurationModule> module) = 0;

    /// Closes the current scene scope: it serves no more lookups; what it built is destroyed when
    /// the next scope is opened.
    virtual void DisposeChildContainer() = 0;
};

}  // namespace composition
