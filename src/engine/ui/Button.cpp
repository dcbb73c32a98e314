#include "engine/ui/Button.h"

#include "engine/core/Engine.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/CanvasGroup.h"

namespace engine::ui {

bool Button::IsInteractable() const { return Interactable && CanvasGroup::AllowsInteraction(Owner()); }

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    Engine* engine = Engine::Current();
    if (!engine) {
        _onClick.Invoke();
        return;
    }
    // A listener may change the scene, which would destroy this button and the screen that owns
    // the listener while they still run: the load waits until every listener has returned.
    // Nothing of this button is touched once the hold ends.
    const SceneManager::DeferLoads hold(engine->Scenes());
    _onClick.Invoke();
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
