/*
 * Scales points between canvas units and screen pixels, each axis on its own and without an
 * offset, so both spaces share one origin.
 */
#include "progression/ScreenToUICoordinatesHelper.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/Screen.h"

namespace progression {

engine::Vector2 ScreenToUICoordinatesHelper::UIToScreenPosition(const engine::ui::Canvas& canvas,
                                                                engine::Vector2 uiPosition) {
    const engine::Vector2 size = canvas.Size();
    const engine::Vector2 screen = engine::ui::Screen::Current().Size();
    // With a 1080 × 1920 canvas on a 540 × 960 screen, (540, 480) becomes (270, 240);
    // `ScreenToUIPosition` turns it back.
    return {uiPosition.x / size.x * screen.x, uiPosition.y / size.y * screen.y};
}

engine::Vector2 ScreenToUICoordinatesHelper::ScreenToUIPosition(const engine::ui::Canvas& canvas,
                                                                engine::Vector2 screenPosition) {
    const engine::Vector2 size = canvas.Size();
    const engine::Vector2 screen = engine::ui::Screen::Current().Size();
    return {size.x * screenPosition.x / screen.x, size.y * screenPosition.y / screen.y};
}

}  // namespace progression
