/*
 * Holds the display state that layout reads, and raises one change event when a setter really
 * alters it. Each setter checks its argument first, returns early if nothing would change, stores
 * the new values and only then invokes the event, so listeners see a consistent screen. Resizing
 * resets the safe area, while turning carries its margins along.
 */
#include "engine/ui/Screen.h"

#include <string>

#include "util/Errors.h"

namespace engine::ui {
namespace {
void CheckResolution(int width, int height) {
    if (width <= 0 || height <= 0) {
        throw util::ArgumentException(
            "a screen needs a positive size, got " + std::to_string(width) + " x " + std::to_string(height), "width");
    }
}
}  // namespace

Screen::Screen(int width, int height, float dpi) : _width(width), _height(height), _dpi(dpi) {
    CheckResolution(width, height);
    // The negated comparison also refuses NaN, which a plain `dpi <= 0` would let through.
    if (!(dpi > 0.0f)) throw util::ArgumentException("the DPI must be positive", "dpi");
    // Bounds() reads the width and height, so this has to follow their initialisation.
    _safeArea = Bounds();
}

Screen& Screen::Current() {
    if (Screen* installed = util::Ambient<Screen>::Installed()) return *installed;
    // Built on the first call without an installed screen and then shared, so changes made to it
    // last for the process.
    static Screen fallback;
    return fallback;
}

void Screen::SetResolution(int width, int height) {
    CheckResolution(width, height);
    // The same resolution still counts as a change while the safe area is smaller than the screen,
    // because it is about to be reset.
    if (width == _width && height == _height && _safeArea == Bounds()) return;
    _width = width;
    _height = height;
    _safeArea = Bounds();
    _changed.Invoke();
}

void Screen::SetOrientation(ScreenOrientation orientation) {
    // A square screen reports Portrait and swapping equal sides cannot change that, so it is left
    // alone.
    if (orientation == Orientation() || _width == _height) return;
    // Portrait to landscape is a quarter turn one way (the top margin goes to the left), back to
    // portrait the other way, so turning there and back restores the margins.
    const float left = _safeArea.X;
    const float bottom = _safeArea.Y;
    const float right = static_cast<float>(_width) - _safeArea.Max().x;
    const float top = static_cast<float>(_height) - _safeArea.Max().y;
    const bool toLandscape = orientation == ScreenOrientation::Landscape;
    // For example, 1080 x 1920 with a top margin of 100 becomes 1920 x 1080 with a left margin of
    // 100: safe area (100, 0), size 1820 x 1080.
    const float newLeft = toLandscape ? top : bottom;
    const float newBottom = toLandscape ? left : right;
    const float newRight = toLandscape ? bottom : top;
    const float newTop = toLandscape ? right : left;
    // The old margins must be read before this swap, and the new safe area computed after it.
    std::swap(_width, _height);
    _safeArea = {newLeft, newBottom, static_cast<float>(_width) - newLeft - newRight,
                 static_cast<float>(_height) - newBottom - newTop};
    _changed.Invoke();
}

void Screen::SetSafeArea(const Rect& safeArea) {
    const Rect bounds = Bounds();
    if (!(safeArea.Width > 0.0f && safeArea.Height > 0.0f) || safeArea.X < 0.0f || safeArea.Y < 0.0f ||
        safeArea.Max().x > bounds.Width || safeArea.Max().y > bounds.Height) {
        throw util::ArgumentException("the safe area must have a positive size and lie within the " +
                                          std::to_string(_width) + " x " + std::to_string(_height) + " screen",
                                      "safeArea");
    }
    if (safeArea == _safeArea) return;
    _safeArea = safeArea;
    _changed.Invoke();
}

void Screen::SetDpi(float dpi) {
    if (!(dpi > 0.0f)) throw util::ArgumentException("the DPI must be positive", "dpi");
    if (dpi == _dpi) return;
    _dpi = dpi;
    _changed.Invoke();
}

void Screen::SetHandheld(bool handheld) {
    if (handheld == _handheld) return;
    _handheld = handheld;
    _changed.Invoke();
}

std::pair<Vector2, Vector2> Screen::SafeAreaAnchors() const {
    const Vector2 size = Size();
    // Divides per axis; neither side can be zero, since both the constructor and SetResolution
    // refuse that.
    return {_safeArea.Min() / size, _safeArea.Max() / size};
}

}  // namespace engine::ui
