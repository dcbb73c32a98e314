#include "engine/ui/InputBlocker.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

void InputBlocker::Awake() {
    auto* rect = Owner().GetComponent<RectTransform>();
    if (!rect) rect = &Owner().AddComponent<RectTransform>();
    rect->StretchToParent();
    RaycastTarget = true;
}

}  // namespace engine::ui
