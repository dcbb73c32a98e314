#pragma once

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

/// The one place where the UI's coordinates meet a window's.
///
/// - Canvas units: a canvas's reference units, origin at the bottom-left, y up
///   (`Canvas::ScreenToCanvas` and `Canvas::CanvasToScreen` scale them to screen pixels).
/// - Screen pixels: the `Screen`'s drawable pixels, origin at the bottom-left, y up. Pointer
///   events, `RectTransform::ScreenRect` and the immediate-mode GUI use them.
/// - Window points: what the window system reports for the pointer, origin at the top-left,
///   y down, in logical points (on a high-DPI display one point covers several pixels).
/// - Draw pixels: the drawable's pixels, origin at the top-left, y down, which the UI is drawn in.
struct WindowMetrics {
    /// The window's size in logical points.
    Vector2 Points{1.0f};
    /// The drawable's size in pixels (the `Screen`'s resolution).
    Vector2 Pixels{1.0f};

    /// Pixels per point on each axis.
    Vector2 PixelsPerPoint() const { return Pixels / Points; }
};

/// A pointer position in window points as screen pixels.
inline Vector2 WindowToScreen(const Vector2& point, const WindowMetrics& window) {
    const Vector2 pixels = point * window.PixelsPerPoint();
    return {pixels.x, window.Pixels.y - pixels.y};
}

/// Screen pixels as draw pixels.
inline Vector2 ScreenToDraw(const Vector2& screen, const WindowMetrics& window) {
    return {screen.x, window.Pixels.y - screen.y};
}

/// A rectangle in screen pixels as draw pixels: its top-left corner and its size.
inline Rect ScreenToDraw(const Rect& screen, const WindowMetrics& window) {
    return {screen.X, window.Pixels.y - (screen.Y + screen.Height), screen.Width, screen.Height};
}

}  // namespace engine::ui
