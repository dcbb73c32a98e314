/*
 * Checks the conversions between three spaces: window points with y down, screen pixels with y up,
 * and draw pixels with y down again. Input goes from window to screen and on to the canvas or a
 * raycast, while drawing goes from screen to draw pixels, with WindowMetrics supplying the sizes
 * for both.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"
#include "engine/ui/ScreenCoordinates.h"

namespace engine::ui::testing {
namespace {

void ExpectNear(const Vector2& actual, const Vector2& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

TEST(ScreenCoordinates, WindowPointsReachCanvasUnitsAndComeBackAsDrawPixelsOnAHighDensityDisplay) {
    // A 540 × 960 point window drawn at two pixels a point; the canvas is designed for 540 × 960,
    // so a canvas unit is two pixels and canvas units are window points turned upside down.
    const WindowMetrics window{{540, 960}, {1080, 1920}};
    UiScene ui(1080, 1920);
    ui.canvas.ReferenceResolution = {540, 960};
    ExpectNear(window.PixelsPerPoint(), {2, 2}, "pixels per point");

    const struct {
        const char* what;
        Vector2 point;
        Vector2 screen;
        Vector2 canvas;
    } cases[] = {
        {"top-left", {0, 0}, {0, 1920}, {0, 960}},
        {"bottom-right", {540, 960}, {1080, 0}, {540, 0}},
        {"inside", {100, 200}, {200, 1520}, {100, 760}},
    };
    // The point (100, 200) doubles to (200, 400) pixels, and flipping y gives 1920 - 400 = 1520 on
    // the screen. Halved, that is (100, 760) on the canvas. Flipping the screen point once more
    // returns (200, 400) for drawing.
    for (const auto& c : cases) {
        const Vector2 screen = WindowToScreen(c.point, window);
        ExpectNear(screen, c.screen, c.what);
        ExpectNear(ui.canvas.ScreenToCanvas(screen), c.canvas, c.what);
        ExpectNear(ScreenToDraw(screen, window), c.point * 2.0f, c.what);
    }

    // A button 200 × 80 units from (100, 100): its top-left point is (100, 780) in the window.
    RectTransform& button = ui.Panel("Button", {100, 100, 200, 80});
    // One point inside the button's top-left corner hits it, and one point left of its edge hits
    // nothing.
    EXPECT_EQ(ui.events.Raycast(WindowToScreen({101, 781}, window)), button.Owner().GetComponent<Image>());
    EXPECT_EQ(ui.events.Raycast(WindowToScreen({99, 781}, window)), nullptr);
    EXPECT_TRUE(RectNear(ScreenToDraw(button.ScreenRect(), window), {200, 1560, 400, 160}))
        << "drawn from its top-left corner, in pixels";
}

TEST(ScreenCoordinates, AMouseOverAnyPointOfTheWindowIsOnTheScreen) {
    const WindowMetrics window{{540, 960}, {1080, 1920}};
    UiScene ui(1080, 1920);
    RectTransform& everything = ui.Panel("Everything", {});
    everything.StretchToParent();
    const struct {
        int x, y;
        Vector2 screen;
    } cells[] = {{0, 0, {1, 1919}}, {539, 0, {1079, 1919}}, {0, 959, {1, 1}}, {539, 959, {1079, 1}}};
    for (const auto& c : cells) {
        // A cell stands for its middle: row 0 is 0.5 points down, or 1 pixel, so y is 1919 and not
        // the very edge at 1920.
        const Vector2 screen = WindowCellToScreen(c.x, c.y, window);
        ExpectNear(screen, c.screen, "the middle of the point");
        EXPECT_NE(ui.events.Raycast(screen), nullptr) << "point " << c.x << ", " << c.y;
    }
}

TEST(ScreenCoordinates, AWindowWithNoSizeGivesFiniteCoordinates) {
    const WindowMetrics minimised{{0, 0}, {0, 0}};
    // Dividing by a size of zero would give infinity or NaN, which would then spread into later
    // coordinates.
    const Vector2 screen = WindowToScreen({10, 20}, minimised);
    EXPECT_TRUE(std::isfinite(screen.x) && std::isfinite(screen.y)) << screen.x << ", " << screen.y;
    ExpectNear(minimised.PixelsPerPoint(), {1, 1}, "no size: one pixel a point");
}

}  // namespace
}  // namespace engine::ui::testing
