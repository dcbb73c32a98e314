/*
 * Ties each scene-file field name of a label to its member; the name "Text" maps to `Content`.
 */
#include "engine/ui/Text.h"

#include "engine/core/FieldCodec.h"

namespace engine::ui {

void Text::Describe(FieldList<Text>& fields) {
    fields.Field<engine::Color>("Color", &Text::Color)
        .Field<bool>("RaycastTarget", &Text::RaycastTarget)
        .Field("Text", &Text::Content)
        .Field("FontSize", &Text::FontSize)
        .Field("Alignment", &Text::Alignment);
}

}  // namespace engine::ui
