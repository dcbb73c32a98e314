/*
 * Names the members behind a world text's scene-file fields and refuses a bad size through the
 * shared field check.
 */
#include "engine/render/TextMesh.h"

#include "engine/core/FieldCodec.h"
#include "engine/render/FieldChecks.h"

namespace engine::render {

void TextMesh::CheckFields() const { detail::RequireNotNegative("Size", Size); }

void TextMesh::Describe(FieldList<TextMesh>& fields) {
    fields.Field("Text", &TextMesh::Text).Field("Size", &TextMesh::Size).Field("Color", &TextMesh::Color);
}

}  // namespace engine::render
