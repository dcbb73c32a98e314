#pragma once

#include "engine/core/Component.h"

namespace engine::ui {

/// Keeps its object's `RectTransform` on the current screen's safe area, so what is inside stays
/// clear of notches and rounded corners. Put it on a child of the canvas (which covers the whole
/// screen); it refits when enabled and in every late step.
class SafeAreaFitter : public Component {
public:
    /// Sets the anchors to the safe area, with no offsets.
    void Fit();

    /// Fits at once.
    void OnEnable() override { Fit(); }
    /// Refits every frame, after the screen may have changed.
    void LateUpdate() override { Fit(); }
};

}  // namespace engine::ui
