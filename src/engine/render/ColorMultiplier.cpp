/*
 * Binds the one tint colour twice under the same name, as a scene-file field and as a property.
 */
#include "engine/render/ColorMultiplier.h"

#include "engine/core/FieldCodec.h"

namespace engine::render {

void ColorMultiplier::Describe(FieldList<ColorMultiplier>& fields) { fields.Field("Color", &ColorMultiplier::Color); }

void ColorMultiplier::Describe(PropertyList<ColorMultiplier>& properties) {
    properties.Field("Color", &ColorMultiplier::Color);
}

}  // namespace engine::render
