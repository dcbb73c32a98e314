#pragma once

#include <utility>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"
#include "util/Ambient.h"
#include "util/Event.h"

namespace engine::ui {

/// Which way the device is held.
enum class ScreenOrientation { Portrait, Landscape };

/// The display the UI is laid out for: resolution in pixels, safe area, DPI. The windowed layer
/// (or a test) owns one, installs it with `Screen::Scope` and updates it when the window or the
/// device changes. Pixel coordinates start at the bottom-left corner and grow right and up; a
/// window's pointer and drawing coordinates are converted to and from them in ScreenCoordinates.h.
class Screen {
public:
    /// A portrait phone screen of 1080 × 1920 pixels at 440 DPI, all of it safe.
    Screen() : Screen(1080, 1920) {}
    /// A screen of `width` × `height` pixels, all of it safe.
    Screen(int width, int height, float dpi = 440.0f);
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    /// The installed screen (the innermost live scope), else a process-wide default screen.
    static Screen& Current();

    /// Makes a screen the current one until destroyed; scopes nest and end in order.
    using Scope = util::Ambient<Screen>::Scope;

    /// Width in pixels.
    int Width() const noexcept { return _width; }
    /// Height in pixels.
    int Height() const noexcept { return _height; }
    /// The resolution as a vector.
    Vector2 Size() const noexcept { return {static_cast<float>(_width), static_cast<float>(_height)}; }
    /// The whole screen as a rectangle at the origin.
    Rect Bounds() const noexcept { return {0.0f, 0.0f, Size().x, Size().y}; }
    /// Portrait when the screen is at least as tall as it is wide.
    ScreenOrientation Orientation() const noexcept {
        return _height >= _width ? ScreenOrientation::Portrait : ScreenOrientation::Landscape;
    }
    /// Dots per inch.
    float Dpi() const noexcept { return _dpi; }
    /// The part of the screen free of notches and rounded corners, in pixels.
    const Rect& SafeArea() const noexcept { return _safeArea; }
    /// Whether this is a handheld device's screen (a phone's or a tablet's), which turns with the
    /// device, rather than a desktop window, which the user resizes; false unless set.
    bool Handheld() const noexcept { return _handheld; }

    /// Changes the resolution (both sides positive); the safe area becomes the whole screen.
    void SetResolution(int width, int height);
    /// Turns the screen to `orientation` when it is held the other way now: width and height swap
    /// and the safe area's margins turn with the device (to landscape the top margin goes to the
    /// left; turning back restores them).
    void SetOrientation(ScreenOrientation orientation);
    /// Sets the safe area; it must lie within the screen and have a positive size.
    void SetSafeArea(const Rect& safeArea);
    /// Sets the DPI (positive).
    void SetDpi(float dpi);
    /// Marks the screen as a handheld device's or a desktop window's.
    void SetHandheld(bool handheld);

    /// The safe area as anchors (0..1 of the screen): bottom-left and top-right.
    std::pair<Vector2, Vector2> SafeAreaAnchors() const;

    /// Raised after any setter changed something.
    util::Event<>& Changed() noexcept { return _changed; }

private:
    int _width;
    int _height;
    float _dpi;
    Rect _safeArea;
    bool _handheld = false;
    util::Event<> _changed;
};

}  // namespace engine::ui
