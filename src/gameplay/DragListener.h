#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerHandler.h"
#include "util/Event.h"

namespace gameplay {

/// Forwards the pointer drags on its screen area as screen positions. Every move of a dragging
/// pointer raises `OnPointerUnderGraphic`; the start and the end of a drag raise
/// `OnStartDragGraphic` and `OnStopDragGraphic`, or, with `_ForcePointerDownDragStart`, the
/// pointer going down and up does instead.
class DragListener : public engine::Component, public engine::ui::PointerHandler {
public:
    /// A screen position, in pixels from the bottom-left corner.
    using PositionEvent = util::Event<engine::Vector2>;

    /// Whether the pointer going down and up, rather than the drag beginning and ending, raise
    /// the start and stop events (set in the scene).
    bool _ForcePointerDownDragStart = false;
    /// Raised for every move of the dragging pointer.
    PositionEvent OnPointerUnderGraphic;
    /// Raised when a drag starts.
    PositionEvent OnStartDragGraphic;
    /// Raised when a drag stops.
    PositionEvent OnStopDragGraphic;

    /// Scene-file fields: "_ForcePointerDownDragStart".
    static void Describe(engine::FieldList<DragListener>& fields);

    /// Starts a drag when forced to by `_ForcePointerDownDragStart`.
    void OnPointerDown(const engine::ui::PointerEvent& event) override;
    /// Stops a drag when forced to by `_ForcePointerDownDragStart`.
    void OnPointerUp(const engine::ui::PointerEvent& event) override;
    /// Starts a drag unless the pointer going down does.
    void OnBeginDrag(const engine::ui::PointerEvent& event) override;
    /// Forwards the position under the dragging pointer.
    void OnDrag(const engine::ui::PointerEvent& event) override;
    /// Stops a drag unless the pointer going up does.
    void OnEndDrag(const engine::ui::PointerEvent& event) override;
};

}  // namespace gameplay
