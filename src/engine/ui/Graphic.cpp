/*
 * Computes the colour a graphic is drawn with, fading its own alpha by the enabled canvas groups
 * that apply to it.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine::ui {

engine::Color Graphic::DrawnColor() const {
    engine::Color drawn = Color;
    drawn.a *= CanvasGroup::CombinedAlpha(Owner());
    return drawn;
}

void Graphic::Describe(PropertyList<Graphic>& properties) { properties.Field("Color", &Graphic::Color); }

}  // namespace engine::ui
