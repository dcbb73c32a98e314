/*
 * Switches the player's joystick on and off through its scene object; without a joystick set, both
 * calls do nothing.
 */
#include "gameplay/UserInputController.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/ui/FloatingJoystick.h"

namespace gameplay {

void UserInputController::Describe(engine::FieldList<UserInputController>& fields) {
    fields.Field<bool>("_ForcePointerDownDragStart", &UserInputController::_ForcePointerDownDragStart);
    fields.Field("_joystick", &UserInputController::_joystick);
}

void UserInputController::Deactivate() {
    if (!_joystick) return;
    // Reset first, so a stick held at that moment leaves no input behind.
    _joystick->ResetInput();
    _joystick->Owner().SetActive(false);
}

void UserInputController::Activate() {
    if (_joystick) _joystick->Owner().SetActive(true);
}

}  // namespace gameplay
