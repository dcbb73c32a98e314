/*
 * Pins the owner's rectangle to the current screen's safe area, read afresh on each call.
 */
#include "engine/ui/SafeAreaFitter.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "util/Errors.h"

namespace engine::ui {

void SafeAreaFitter::Fit() {
    auto* rect = Owner().GetComponent<RectTransform>();
    if (!rect) throw util::InvalidOperationException("the safe area fitter on '" + GetTransform().Path() + "' needs a RectTransform");
    const auto [low, high] = Screen::Current().SafeAreaAnchors();
    rect->AnchorMin = low;
    rect->AnchorMax = high;
    // Zero offset and size delta leave the rectangle exactly on its anchors; values set elsewhere
    // are overwritten.
    rect->AnchoredPosition = Vector2(0.0f);
    rect->SizeDelta = Vector2(0.0f);
}

}  // namespace engine::ui
