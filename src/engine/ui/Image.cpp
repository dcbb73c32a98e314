/*
 * Works out where an image's picture goes inside its laid-out rectangle, before any turn or scale,
 * and lists the image's scene fields.
 */
#include "engine/ui/Image.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "util/Errors.h"

namespace engine::ui {

Rect Image::DrawnRect() const {
    const auto* rect = Owner().GetComponent<RectTransform>();
    if (!rect) throw util::InvalidOperationException("the image on '" + GetTransform().Path() + "' needs a RectTransform");
    const Rect area = rect->CanvasRect();
    // Sizes of zero or less are turned away here, which keeps the divisions below valid.
    if (!PreserveAspect || Sprite.Width <= 0 || Sprite.Height <= 0 || area.Width <= 0.0f || area.Height <= 0.0f) {
        return area;
    }
    const float spriteAspect = static_cast<float>(Sprite.Width) / static_cast<float>(Sprite.Height);
    Vector2 size = area.Size();
    // A square sprite in a 200 by 100 area: 2 exceeds 1, so the width becomes 100 and bars of 50
    // remain on either side.
    if (size.x / size.y > spriteAspect) {
        size.x = size.y * spriteAspect;  // the area is wider: bars left and right
    } else {
        size.y = size.x / spriteAspect;  // taller: bars above and below
    }
    const Vector2 min = area.Center() - size * 0.5f;
    return {min.x, min.y, size.x, size.y};
}

void Image::Describe(FieldList<Image>& fields) {
    fields.Field<engine::Color>("Color", &Image::Color)
        .Field<bool>("RaycastTarget", &Image::RaycastTarget)
        .Field("Sprite", &Image::Sprite)
        .Field("PreserveAspect", &Image::PreserveAspect);
}

}  // namespace engine::ui
