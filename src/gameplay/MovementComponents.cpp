/*
 * Ties the names of the player's movement, drag, input and camera components to their classes in
 * the global registry; this has to run before a scene or template that uses those names is loaded.
 */
#include "gameplay/MovementComponents.h"

#include <typeindex>

#include "engine/core/ComponentRegistry.h"
#include "gameplay/CameraController.h"
#include "gameplay/DragListener.h"
#include "gameplay/PlayerMoveController.h"
#include "gameplay/UserInputController.h"

namespace gameplay {
void RegisterMovementComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    registry.RegisterOnce<PlayerMoveController>("PlayerMoveController");
    registry.RegisterOnce<DragListener>("DragListener");
    registry.RegisterOnce<UserInputController>("UserInputController");
    registry.RegisterOnce<CameraController>("CameraController");
}

}  // namespace gameplay
