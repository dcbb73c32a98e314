/*
 * Works out how many screen pixels one canvas unit covers, and from that the canvas size in its
 * own units. The factor is computed anew on each call, so a changed screen or field takes effect
 * at once.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Screen.h"
#include "util/Errors.h"

namespace engine::ui {

float Canvas::ScaleFactorFor(const Screen& screen) const {
    if (ScaleMode == CanvasScaleMode::ConstantPixelSize) {
        if (!(ConstantScaleFactor > 0.0f)) {
            throw util::InvalidOperationException("the canvas on '" + Owner().Name() + "' needs a positive scale factor");
        }
        return ConstantScaleFactor;
    }
    if (!(ReferenceResolution.x > 0.0f && ReferenceResolution.y > 0.0f)) {
        throw util::InvalidOperationException("the canvas on '" + Owner().Name() + "' needs a positive reference resolution");
    }
    const float match = std::clamp(MatchWidthOrHeight, 0.0f, 1.0f);
    // Blending logarithms treats doubling and halving as equal steps. With a screen twice as wide
    // and half as high as the reference and a match of 0.5, the logs 1 and -1 meet at 0, giving a
    // factor of 1; a plain average would give 1.25.
    const float widthScale = std::log2(screen.Size().x / ReferenceResolution.x);
    const float heightScale = std::log2(screen.Size().y / ReferenceResolution.y);
    return std::exp2(widthScale + (heightScale - widthScale) * match);
}

float Canvas::ScaleFactor() const { return ScaleFactorFor(Screen::Current()); }

Vector2 Canvas::Size() const {
    const Screen& screen = Screen::Current();
    return screen.Size() / ScaleFactorFor(screen);
}

Rect Canvas::CanvasRect() const {
    const Vector2 size = Size();
    return {0.0f, 0.0f, size.x, size.y};
}

Canvas* Canvas::Of(const GameObject& object) {
    // The search starts at the object itself, so the nearest canvas wins when canvases are nested.
    for (const Transform* at = &object.GetTransform(); at; at = at->Parent()) {
        if (auto* canvas = at->Owner().GetComponent<Canvas>()) return canvas;
    }
    return nullptr;
}

void Canvas::Describe(FieldList<Canvas>& fields) {
    fields.Field("ReferenceResolution", &Canvas::ReferenceResolution)
        .Field("ScaleMode", &Canvas::ScaleMode)
        .Field("MatchWidthOrHeight", &Canvas::MatchWidthOrHeight)
        .Field("ConstantScaleFactor", &Canvas::ConstantScaleFactor)
        .Field("SortOrder", &Canvas::SortOrder);
}

}  // namespace engine::ui
