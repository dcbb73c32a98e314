#include "gameplay/MovementComponents.h"

#include <typeindex>

#include "engine/core/ComponentRegistry.h"
#include "gameplay/CameraController.h"
#include "gameplay/DragListener.h"
#include "gameplay/PlayerMoveController.h"
#include "gameplay/UserInputController.h"

namespace gameplay {
namespace {
template <class T>
void RegisterOnce(engine::ComponentRegistry& registry, const char* name) {
    if (!registry.Find(std::type_index(typeid(T)))) registry.Register<T>(name);
}
}  // namespace

void RegisterMovementComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    RegisterOnce<PlayerMoveController>(registry, "PlayerMoveController");
    RegisterOnce<DragListener>(registry, "DragListener");
    RegisterOnce<UserInputController>(registry, "UserInputController");
    RegisterOnce<CameraController>(registry, "CameraController");
}

}  // namespace gameplay
