#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"
#include "engine/core/PropertyTarget.h"

namespace engine::render {

/// Tints a whole figure: while enabled, its colour multiplies (channel by channel, alpha
/// included) into the colour of every mesh renderer and text mesh on its object and below it.
/// Nested multipliers multiply. Property: "Color", so one curve fades or blinks the figure.
class ColorMultiplier final : public Component, public NamedProperties<ColorMultiplier> {
public:
    engine::Color Color;

    /// Scene-file fields: "Color".
    static void Describe(FieldList<ColorMultiplier>& fields);
    /// Properties: "Color".
    static void Describe(PropertyList<ColorMultiplier>& properties);
};

}  // namespace engine::render
