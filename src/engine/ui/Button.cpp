#include "engine/ui/Button.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine::ui {

bool Button::IsInteractable() const { return Interactable && CanvasGroup::AllowsInteraction(Owner()); }

void Button::Press() {
    if (IsActiveAndEnabled() && IsInteractable()) _onClick.Invoke();
}

void Button::OnPointerDown(const PointerEvent& event) {
    if (IsInteractable() && _pressedBy < 0) _pressedBy = event.PointerId;
}

void Button::OnPointerUp(const PointerEvent& event) {
    if (event.PointerId == _pressedBy) _pressedBy = -1;
}

void Button::OnPointerClick(const PointerEvent&) { Press(); }

void Button::Describe(FieldList<Button>& fields) {
    fields.Field("Interactable", &Button::Interactable);
}

}  // namespace engine::ui
