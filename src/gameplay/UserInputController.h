#pragma once

#include "composition/AddToDIContainerAttribute.h"
#include "engine/core/FieldList.h"
#include "gameplay/DragListener.h"

namespace engine::ui {
class FloatingJoystick;
}

namespace gameplay {

/// The player's input: the floating on-screen joystick the player's runner follows. Exported
/// into the scene scope.
class UserInputController : public DragListener, public composition::AddToDIContainer<false> {
public:
    /// The on-screen joystick (set in the scene).
    engine::ui::FloatingJoystick* Joystick() const noexcept { return _joystick; }

    /// Zeroes the joystick's input and hides its object.
    void Deactivate();
    /// Shows the joystick's object.
    void Activate();

    /// Scene-file fields: "_ForcePointerDownDragStart", "_joystick".
    static void Describe(engine::FieldList<UserInputController>& fields);

private:
    engine::ui::FloatingJoystick* _joystick = nullptr;
};

}  // namespace gameplay
