/*
 * On waking, makes its object cover the parent, adding a rect transform if needed, and turns
 * pointer catching on whatever the flag was before.
 */
#include "engine/ui/InputBlocker.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

void InputBlocker::Awake() {
    auto* rect = Owner().GetComponent<RectTransform>();
    if (!rect) rect = &Owner().AddComponent<RectTransform>();
    rect->StretchToParent();
    RaycastTarget = true;
}

void InputBlocker::Describe(FieldList<InputBlocker>& fields) {
    fields.Field<engine::Color>("Color", &InputBlocker::Color);
}

}  // namespace engine::ui
