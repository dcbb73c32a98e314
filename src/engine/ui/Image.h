#pragma once

#include "engine/core/FieldList.h"
#include "engine/core/Resources.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

/// A sprite (or a plain rectangle when it has none) filling its object's rectangle, tinted by `Color`.
class Image : public Graphic {
public:
    /// The picture; empty draws a plain rectangle of the colour.
    engine::Sprite Sprite;
    /// Keeps the sprite's aspect ratio inside the rectangle instead of stretching it.
    bool PreserveAspect = false;

    /// Where the picture is drawn, in canvas units: the object's rectangle, or with
    /// `PreserveAspect` and a sized sprite the largest centred part of it with the sprite's shape.
    Rect DrawnRect() const;

    /// Scene-file fields.
    static void Describe(FieldList<Image>& fields);
};

}  // namespace engine::ui
