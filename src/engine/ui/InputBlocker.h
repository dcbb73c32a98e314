#pragma once

#include "engine/ui/Image.h"

namespace engine::ui {

/// A full-screen shield: an image that stretches over its parent (put it right under the canvas)
/// and catches every pointer, so nothing drawn below it can be touched. Transparent by default;
/// give it a colour to dim what it covers. It adds a `RectTransform` to its object when missing.
class InputBlocker : public Image {
public:
    /// A transparent blocker.
    InputBlocker() { Color = {0.0f, 0.0f, 0.0f, 0.0f}; }

    /// Stretches the rectangle over the parent.
    void Awake() override;

    /// Scene-file fields.
    static void Describe(FieldList<InputBlocker>& fields);
};

}  // namespace engine::ui
