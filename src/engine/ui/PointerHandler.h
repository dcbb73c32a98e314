#pragma once

#include "engine/ui/PointerEvent.h"

namespace engine::ui {

/// What a component takes as a second base (beside `Component`) to receive pointer events from a
/// `UiEventSystem`. A pointer that goes down on a graphic is handed to the first active handler on
/// that object or its ancestors; that handler then gets all of the pointer's events until it goes up:
///
/// - `OnPointerDown`, then `OnPointerMove` for every move while the pointer is down;
/// - `OnBeginDrag` once the pointer has moved past the drag threshold, then `OnDrag` per move;
/// - on release `OnPointerUp`, then `OnPointerClick` when released over the same handler, then
///   `OnEndDrag` if a drag began.
///
/// Override the ones you need; the others do nothing.
class PointerHandler {
public:
    PointerHandler() = default;
    PointerHandler(const PointerHandler&) = delete;
    PointerHandler& operator=(const PointerHandler&) = delete;
    /// Tells every event system to forget the handler.
    virtual ~PointerHandler();

    /// The pointer went down on this handler.
    virtual void OnPointerDown(const PointerEvent&) {}
    /// The pointer that went down here moved.
    virtual void OnPointerMove(const PointerEvent&) {}
    /// The pointer that went down here went up (wherever it is now).
    virtual void OnPointerUp(const PointerEvent&) {}
    /// The pointer went down and up on this handler.
    virtual void OnPointerClick(const PointerEvent&) {}
    /// The pointer that went down here moved past the drag threshold.
    virtual void OnBeginDrag(const PointerEvent&) {}
    /// The dragging pointer moved.
    virtual void OnDrag(const PointerEvent&) {}
    /// The dragging pointer went up.
    virtual void OnEndDrag(const PointerEvent&) {}
};

}  // namespace engine::ui
