#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "composition/AddToDIContainerAttribute.h"
#include "composition/Container.h"
#include "composition/DIService.h"
#include "composition/IInjected.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/GameObject.h"
#include "support/ConsoleCapture.h"

namespace composition::testing {

/// "<object>@<scope>" for every injection, in order.
inline std::vector<std::string> g_injections;

/// An injectable component of a given rank that records its injections.
template <InjectionOrder Rank>
class Ranked : public engine::Component, public IInjected {
public:
    composition::InjectionOrder InjectionOrder() const override { return Rank; }
    void Inject(Container& injectionScope, const IExtraData* extraData) override {
        scope = &injectionScope;
        data = extraData;
        g_injections.push_back(Owner().Name() + "@" + injectionScope.Name());
        OnInject(injectionScope);
    }
    virtual void OnInject(Container&) {}

    Container* scope = nullptr;
    const IExtraData* data = nullptr;
};

using CameraPart = Ranked<InjectionOrder::Camera>;
using ScreenPart = Ranked<InjectionOrder::UI>;
using LogicPart = Ranked<InjectionOrder::DefaultOrder>;

/// Marked for the scene scope; derived classes inherit the mark.
class SceneLogic : public LogicPart, public AddToDIContainer<false> {};
class DerivedSceneLogic : public SceneLogic {};
/// Marked for the root container.
class GlobalScreen : public ScreenPart, public AddToDIContainer<true> {};
/// A screen whose injection fails.
class FailingScreen : public ScreenPart {
public:
    void OnInject(Container&) override { throw std::runtime_error("no screen today"); }
};

/// Marked again below a marked class: with the same flag, and with the other flag both ways.
class RemarkedSceneLogic : public AddToDIContainer<false, SceneLogic> {};
class RemarkedGlobalLogic : public AddToDIContainer<true, SceneLogic> {};
class BelowRemarkedGlobalLogic : public RemarkedGlobalLogic {};
class RemarkedSceneScreen : public AddToDIContainer<false, GlobalScreen> {};

/// Looks up the marked components during its own injection, which may come before theirs.
class Consumer : public CameraPart {
public:
    void OnInject(Container& scope) override {
        logic = &scope.Locate<DerivedSceneLogic>();
        screen = &scope.Locate<GlobalScreen>();
    }
    DerivedSceneLogic* logic = nullptr;
    GlobalScreen* screen = nullptr;
};

inline void RegisterTestComponents() {
    auto& registry = engine::ComponentRegistry::Global();
    if (registry.Find("CameraPart")) return;
    RegisterCompositionComponents();
    registry.Register<CameraPart>("CameraPart");
    registry.Register<ScreenPart>("ScreenPart");
    registry.Register<LogicPart>("LogicPart");
    registry.Register<DerivedSceneLogic>("DerivedSceneLogic");
    registry.Register<GlobalScreen>("GlobalScreen");
    registry.Register<Consumer>("Consumer");
    registry.Register<FailingScreen>("FailingScreen");
}

}  // namespace composition::testing
