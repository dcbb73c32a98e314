#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/PropertyTarget.h"

namespace engine::ui {

/// Something the UI draws in its object's `RectTransform`: a colour and whether it catches the
/// pointer. Property: "Color". Images and texts derive from it.
class Graphic : public Component, public NamedProperties<Graphic> {
public:
    /// The tint (and opacity) the graphic is drawn with.
    engine::Color Color;
    /// Whether the graphic catches the pointer (and hides what is below it from the pointer).
    bool RaycastTarget = true;

    /// The colour with its alpha multiplied by the canvas groups above.
    engine::Color DrawnColor() const;

    /// Properties: "Color".
    static void Describe(PropertyList<Graphic>& properties);
};

}  // namespace engine::ui
