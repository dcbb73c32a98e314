#include "gameplay/BotComponents.h"

#include <typeindex>

#include "engine/core/ComponentRegistry.h"
#include "gameplay/BotMoveController.h"
#include "gameplay/BotMovePoint.h"

namespace gameplay {
namespace {

template <class T>
void RegisterOnce(const char* name) {
    auto& registry = engine::ComponentRegistry::Global();
    if (!registry.Find(std::type_index(typeid(T))) && !registry.Find(name)) registry.Register<T>(name);
}

}  // namespace

void RegisterBotComponents() {
    RegisterOnce<BotMovePoint>("BotMovePoint");
    RegisterOnce<BotMoveController>("BotMoveController");
}

}  // namespace gameplay
