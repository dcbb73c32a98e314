/*
 * Turns pointer callbacks into position events. One flag chooses which pair of callbacks, down and
 * up or begin and end of a drag, raises start and stop, so with an unchanged flag a gesture is not
 * announced twice.
 */
#include "gameplay/DragListener.h"

#include "engine/core/FieldCodec.h"

namespace gameplay {

void DragListener::Describe(engine::FieldList<DragListener>& fields) {
    fields.Field("_ForcePointerDownDragStart", &DragListener::_ForcePointerDownDragStart);
}

void DragListener::OnPointerDown(const engine::ui::PointerEvent& event) {
    if (_ForcePointerDownDragStart) OnStartDragGraphic.Invoke(event.Position);
}

void DragListener::OnPointerUp(const engine::ui::PointerEvent& event) {
    if (_ForcePointerDownDragStart) OnStopDragGraphic.Invoke(event.Position);
}

void DragListener::OnBeginDrag(const engine::ui::PointerEvent& event) {
    if (!_ForcePointerDownDragStart) OnStartDragGraphic.Invoke(event.Position);
}

// Not gated by the flag, so moves are forwarded in both modes.
void DragListener::OnDrag(const engine::ui::PointerEvent& event) { OnPointerUnderGraphic.Invoke(event.Position); }

void DragListener::OnEndDrag(const engine::ui::PointerEvent& event) {
    if (!_ForcePointerDownDragStart) OnStopDragGraphic.Invoke(event.Position);
}

}  // namespace gameplay
