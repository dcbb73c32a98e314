#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

class Screen;

/// How a canvas turns reference units into pixels.
enum class CanvasScaleMode {
    /// One reference unit is `ScaleFactor` pixels whatever the screen.
    ConstantPixelSize,
    /// The reference resolution is scaled to the screen, matching its width, its height or a
    /// blend of the two (`MatchWidthOrHeight`).
    ScaleWithScreenSize,
};

/// The root of a UI tree: it covers the whole screen and lays its children out in reference
/// units (canvas units: origin at the bottom-left, y up, `ScaleFactor` screen pixels each; how
/// they relate to a window's points and pixels is set out in ScreenCoordinates.h). Canvases with a
/// higher sort order are drawn (and hit) above lower ones.
class Canvas : public Component {
public:
    /// The resolution the UI is designed for, in reference units.
    Vector2 ReferenceResolution{1080.0f, 1920.0f};
    /// How reference units map to pixels.
    CanvasScaleMode ScaleMode = CanvasScaleMode::ScaleWithScreenSize;
    /// 0 matches the screen's width, 1 its height, in between a blend (on a logarithmic scale).
    float MatchWidthOrHeight = 0.0f;
    /// Pixels per reference unit in `ConstantPixelSize` mode.
    float ConstantScaleFactor = 1.0f;
    /// Draw and hit order among canvases: higher is on top.
    int SortOrder = 0;
    /// The camera the canvas belongs to (a canvas placed in front of that camera), none for a
    /// canvas over the whole screen. The screen UI draws every canvas over the whole screen today,
    /// so this only records the choice.
    Component* WorldCamera = nullptr;

    /// Pixels per reference unit on `screen`.
    float ScaleFactorFor(const Screen& screen) const;
    /// Pixels per reference unit on the current screen.
    float ScaleFactor() const;
    /// The canvas size in reference units on the current screen.
    Vector2 Size() const;
    /// The canvas rectangle in reference units: at the origin, `Size()` large.
    Rect CanvasRect() const;
    /// A point in screen pixels in reference units.
    Vector2 ScreenToCanvas(const Vector2& pixels) const { return pixels / ScaleFactor(); }
    /// A point in reference units in screen pixels.
    Vector2 CanvasToScreen(const Vector2& units) const { return units * ScaleFactor(); }

    /// The canvas of `object`: on it or on its nearest ancestor; null when none.
    static Canvas* Of(const GameObject& object);

    /// Scene-file fields.
    static void Describe(FieldList<Canvas>& fields);
};

}  // namespace engine::ui
