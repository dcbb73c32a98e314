#pragma once

#include <string>

#include "composition/IInjected.h"
#include "engine/core/Component.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldList.h"

namespace composition {
class IDIService;
}

namespace app {

/// The first scene's hand-over: once the first scene's scope has injected it, its first step
/// asks the root service to change to the lobby's context and scene.
class BootstrapLoader final : public engine::Component, public composition::IInjected {
public:
    /// The context and the scene the program goes to from the first scene.
    std::string ContextName = "Lobby";
    std::string SceneName = "LobbyScene";

    static void Describe(engine::FieldList<BootstrapLoader>& fields);

    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }
    /// Takes the root service from the scope.
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// Changes the context; logs an error when the component was never injected.
    void Start() override;

private:
    composition::IDIService* _diService = nullptr;
};

}  // namespace app
