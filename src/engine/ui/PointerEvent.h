#pragma once

#include "engine/core/Math.h"

namespace engine {
class GameObject;
}

namespace engine::ui {

/// One pointer (finger or mouse button) event, as handlers receive it. Positions are in screen
/// pixels from the bottom-left corner, y up (a window's pointer positions become them through
/// ScreenCoordinates.h).
struct PointerEvent {
    /// Which pointer: each finger keeps its id from down to up.
    int PointerId = 0;
    /// Where the pointer is now.
    Vector2 Position{0.0f};
    /// How far it moved since its previous event.
    Vector2 Delta{0.0f};
    /// Where it went down.
    Vector2 PressPosition{0.0f};
    /// The object whose graphic the pointer is over (null over nothing).
    GameObject* Hovered = nullptr;
};

}  // namespace engine::ui
