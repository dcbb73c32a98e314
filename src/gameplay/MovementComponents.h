#pragma once

namespace gameplay {

/// Registers the movement and input components under the names scenes and templates use:
/// "PlayerMoveController", "DragListener", "UserInputController", "CameraController". Calling
/// it again does nothing.
void RegisterMovementComponents();

}  // namespace gameplay
