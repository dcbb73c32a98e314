#pragma once

#include "engine/core/Math.h"

namespace engine::ui {
class Canvas;
}  // namespace engine::ui

namespace progression {

/// Converts between screen pixels (of the current screen) and a canvas's units, by the ratio of
/// the canvas's size to the screen's resolution on each axis.
class ScreenToUICoordinatesHelper {
public:
    /// A point in `canvas` units in screen pixels.
    static engine::Vector2 UIToScreenPosition(const engine::ui::Canvas& canvas, engine::Vector2 uiPosition);
    /// A point in screen pixels in `canvas` units.
    static engine::Vector2 ScreenToUIPosition(const engine::ui::Canvas& canvas, engine::Vector2 screenPosition);
};

}  // namespace progression
