#include "gameplay/SceneLogicComponents.h"

#include <typeindex>

#include "engine/core/ComponentRegistry.h"
#include "gameplay/GameSceneLogic.h"
#include "gameplay/LobbySceneLogic.h"

namespace gameplay {

namespace {

template <class T>
void RegisterOnce(engine::ComponentRegistry& registry, const char* name) {
    if (!registry.Find(std::type_index(typeid(T)))) registry.Register<T>(name);
}

}  // namespace

void RegisterSceneLogicComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    RegisterOnce<GameSceneLogic>(registry, "GameSceneLogic");
    RegisterOnce<LobbySceneLogic>(registry, "LobbySceneLogic");
}

}  // namespace gameplay
