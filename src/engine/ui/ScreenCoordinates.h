#pragma once

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

/// The one place where the UI's coordinates meet a window's.
///
/// - Canvas units: a canvas's reference units, origin at the bottom-left, y up
///   (`Canvas::ScreenToCanvas` and `Canvas::CanvasToScreen` scale them to screen pixels).
/// - Screen pixels: the `Screen`'s drawable pixels, origin at the bottom-left, y up. Pointer
///   events, `RectTransform::ScreenRect` and `ScreenCorners`, and the immediate-mode GUI use them.
/// - Window points: what the window system reports for the pointer, origin at the top-left,
///   y down, in logical points (on a high-DPI display one point covers several pixels).
/// - Draw pixels: the drawable's pixels, origin at the top-left, y down, which the UI is drawn in.
///
/// Input goes window points → screen pixels (`WindowToScreen`, or `WindowCellToScreen` for whole
/// points) → canvas units; drawing goes canvas units → screen pixels → draw pixels (`ScreenToDraw`).
struct WindowMetrics {
    /// The window's size in logical points.
    Vector2 Points{1.0f};
    /// The drawable's size in pixels (the `Screen`'s resolution).
    Vector2 Pixels{1.0f};

    /// Pixels per point on each axis; 1 on an axis the window has no size on (minimised, say).
    Vector2 PixelsPerPoint() const {
        return {Points.x > 0.0f ? Pixels.x / Points.x : 1.0f, Points.y > 0.0f ? Pixels.y / Points.y : 1.0f};
    }
};

/// A pointer position in window points as screen pixels (a position, such as a touch's: the
/// window's top-left corner is the screen's top-left corner).
inline Vector2 WindowToScreen(const Vector2& point, const WindowMetrics& window) {
    const Vector2 pixels = point * window.PixelsPerPoint();
    return {pixels.x, window.Pixels.y - pixels.y};
}

/// A pointer in whole window points (a mouse's, which names the point it is over) as screen
/// pixels: the middle of that point. Taken as a position instead, the window's top row of points
/// would lie on the screen's top edge, which no rectangle holds.
inline Vector2 WindowCellToScreen(int x, int y, const WindowMetrics& window) {
    return WindowToScreen({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}, window);
}

/// Screen pixels as draw pixels (and back: the flip is its own inverse).
inline Vector2 ScreenToDraw(const Vector2& screen, const WindowMetrics& window) {
    return {screen.x, window.Pixels.y - screen.y};
}

/// A rectangle in screen pixels as draw pixels: its top-left corner and its size.
inline Rect ScreenToDraw(const Rect& screen, const WindowMetrics& window) {
    return {screen.X, window.Pixels.y - (screen.Y + screen.Height), screen.Width, screen.Height};
}

}  // namespace engine::ui
