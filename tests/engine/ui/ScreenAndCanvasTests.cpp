/*
 * Checks how a screen's size and safe area turn into canvas units. The screen holds the pixel
 * size, orientation, density and safe area and announces changes; the canvas derives its scale
 * factor and size from it; and the safe area fitter moves a rectangle onto the safe area when a
 * frame runs. Tests that need a canvas use a UiScene, while the others work on bare Screen
 * objects.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/SafeAreaFitter.h"
#include "util/Errors.h"

namespace engine::ui::testing {
namespace {

// A match of 0 scales by width and 1 by height. The scale is in pixels per canvas unit, and
// canvasSize is in units.
struct ScaleCase {
    int width;
    int height;
    float match;
    float scale;
    Vector2 canvasSize;
};

// The scale is (width / 1080) to the power (1 - match), times (height / 1920) to the power match.
// For 1920 x 1080 at 0.5 that is the square root of 1.7778 × 0.5625, which is 1, so the canvas is
// as large as the screen. A plain average would give 1.17.
TEST(Canvas, ScalesTheReferenceResolutionToTheScreen) {
    const ScaleCase cases[] = {
        {1080, 1920, 0.0f, 1.0f, {1080, 1920}},
        {1080, 1920, 1.0f, 1.0f, {1080, 1920}},
        {720, 1280, 0.0f, 720.0f / 1080, {1080, 1920}},
        {720, 1280, 0.5f, 720.0f / 1080, {1080, 1920}},
        // A taller phone: matching the width keeps 1080 units across and shows more height.
        {1440, 2960, 0.0f, 1440.0f / 1080, {1080, 2220}},
        {1440, 2960, 1.0f, 2960.0f / 1920, {1440 / (2960.0f / 1920), 1920}},
        {1440, 2960, 0.5f, std::sqrt(1440.0f / 1080 * 2960.0f / 1920), {1440 / 1.433721f, 2960 / 1.433721f}},
        // Landscape: a half-way match blends the two scales on a logarithmic scale.
        {1920, 1080, 0.0f, 1920.0f / 1080, {1080, 607.5f}},
        {1920, 1080, 1.0f, 1080.0f / 1920, {3413.333f, 1920}},
        {1920, 1080, 0.5f, 1.0f, {1920, 1080}},
    };
    for (const ScaleCase& c : cases) {
        UiScene ui(c.width, c.height);
        ui.canvas.MatchWidthOrHeight = c.match;
        ui.engine.RunFrame();
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", match " << c.match);
        EXPECT_NEAR(ui.canvas.ScaleFactor(), c.scale, 1e-4f);
        EXPECT_NEAR(ui.canvas.Size().x, c.canvasSize.x, 0.05f);
        EXPECT_NEAR(ui.canvas.Size().y, c.canvasSize.y, 0.05f);
        // Whatever the match, size times scale has to give back the full screen in both
        // directions.
        EXPECT_TRUE(RectNear(ui.canvas.CanvasRect().Scaled(ui.canvas.ScaleFactor()), ui.screen.Bounds(), 0.05f))
            << "the canvas covers the screen";
    }
}

TEST(Canvas, FollowsTheScreenAndHonoursAConstantPixelSize) {
    UiScene ui;
    ui.screen.SetResolution(540, 960);
    ui.engine.RunFrame();
    EXPECT_FLOAT_EQ(ui.canvas.ScaleFactor(), 0.5f);
    EXPECT_EQ(ui.canvas.ScreenToCanvas({270, 480}), Vector2(540, 960));
    EXPECT_EQ(ui.canvas.CanvasToScreen({540, 960}), Vector2(270, 480));

    // No frame runs after these changes: the scale and size are worked out from the current fields
    // when asked for. The size is 540 / 2 by 960 / 2.
    ui.canvas.ScaleMode = CanvasScaleMode::ConstantPixelSize;
    ui.canvas.ConstantScaleFactor = 2.0f;
    EXPECT_FLOAT_EQ(ui.canvas.ScaleFactor(), 2.0f);
    EXPECT_EQ(ui.canvas.Size(), Vector2(270, 480));
    // The field itself accepts zero, and the error comes when the scale is read.
    ui.canvas.ConstantScaleFactor = 0.0f;
    EXPECT_THROW(ui.canvas.ScaleFactor(), util::InvalidOperationException);
}

TEST(Screen, KeepsASafeAreaWithinTheScreenAndReportsChanges) {
    Screen screen(1080, 1920);
    int changes = 0;
    screen.Changed().Subscribe([&] { ++changes; });
    EXPECT_EQ(screen.Orientation(), ScreenOrientation::Portrait);
    EXPECT_EQ(screen.SafeArea(), screen.Bounds()) << "all of a new screen is safe";

    // A notch of 80 pixels at the top and a home bar of 60 at the bottom.
    screen.SetSafeArea({0, 60, 1080, 1780});
    EXPECT_EQ(changes, 1);
    screen.SetSafeArea({0, 60, 1080, 1780});
    EXPECT_EQ(changes, 1) << "setting the same area is no change";
    const auto [low, high] = screen.SafeAreaAnchors();
    EXPECT_FLOAT_EQ(low.y, 60.0f / 1920);
    EXPECT_FLOAT_EQ(high.y, 1840.0f / 1920);
    EXPECT_FLOAT_EQ(high.x, 1.0f);

    // Turned to landscape, the notch is on the left and the home bar on the right.
    screen.SetOrientation(ScreenOrientation::Landscape);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(screen.Width(), 1920);
    EXPECT_EQ(screen.Orientation(), ScreenOrientation::Landscape);
    // The 80 pixels cut off at the top become x 80, and the 60 at the bottom come off the right:
    // 1920 - 80 - 60 = 1780. The extra parentheses keep the macro from splitting the braces at
    // their commas.
    EXPECT_EQ(screen.SafeArea(), (Rect{80, 0, 1780, 1080}));
    screen.SetOrientation(ScreenOrientation::Portrait);
    EXPECT_EQ(screen.SafeArea(), (Rect{0, 60, 1080, 1780})) << "turning back restores it";

    screen.SetDpi(326.0f);
    // Turning back was the third change and the new density is the fourth.
    EXPECT_EQ(changes, 4);
    screen.SetResolution(720, 1280);
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(screen.SafeArea(), screen.Bounds()) << "a new resolution starts with a whole safe area";

    // One pixel wider than the 720 of the current screen.
    EXPECT_THROW(screen.SetSafeArea({0, 0, 721, 1280}), util::ArgumentException);
    EXPECT_THROW(screen.SetSafeArea({-1, 0, 100, 100}), util::ArgumentException);
    EXPECT_THROW(screen.SetSafeArea({0, 0, 0, 100}), util::ArgumentException);
    EXPECT_THROW(screen.SetResolution(0, 100), util::ArgumentException);
    EXPECT_THROW(screen.SetDpi(0.0f), util::ArgumentException);
    EXPECT_EQ(changes, 5) << "rejected values change nothing";

    EXPECT_FALSE(screen.Handheld()) << "a screen is a desktop window's unless told";
    screen.SetHandheld(true);
    screen.SetHandheld(true);
    EXPECT_TRUE(screen.Handheld());
    EXPECT_EQ(changes, 6) << "marking it handheld is one change";
}

TEST(Screen, ScopesInstallTheCurrentScreen) {
    Screen outer(800, 600);
    Screen inner(100, 200);
    {
        // Scopes nest: leaving one brings back the screen that was current before it, so they have
        // to end in reverse order, as block scope ensures.
        Screen::Scope outerScope(outer);
        EXPECT_EQ(&Screen::Current(), &outer);
        {
            Screen::Scope innerScope(inner);
            EXPECT_EQ(&Screen::Current(), &inner);
        }
        EXPECT_EQ(&Screen::Current(), &outer);
    }
    EXPECT_NE(&Screen::Current(), &outer);
}

TEST(SafeAreaFitter, KeepsItsRectangleOnTheSafeAreaAsTheScreenChanges) {
    UiScene ui;
    ui.screen.SetSafeArea({0, 60, 1080, 1780});
    // The starting 10 × 10 rectangle is arbitrary, and the fitter has to replace it.
    RectTransform& safe = ui.Box("Safe", {0, 0, 10, 10});
    safe.Owner().AddComponent<SafeAreaFitter>();
    RectTransform& topBar = ui.Box("TopBar", {}, &safe.GetTransform());
    topBar.AnchorMin = {0, 1};
    topBar.AnchorMax = {1, 1};
    topBar.Pivot = {0.5f, 1};
    topBar.SizeDelta = {0, 200};
    topBar.AnchoredPosition = {0, 0};
    ui.engine.RunFrame();
    EXPECT_TRUE(RectNear(safe.CanvasRect(), {0, 60, 1080, 1780}));
    EXPECT_TRUE(RectNear(topBar.CanvasRect(), {0, 1640, 1080, 200})) << "the bar sits just below the notch";

    // A smaller phone with its own insets: canvas units are pixels / (720 / 1080).
    ui.screen.SetResolution(720, 1280);
    // This must follow SetResolution, which resets the safe area to the whole screen.
    ui.screen.SetSafeArea({20, 40, 680, 1200});
    ui.engine.RunFrame();
    // Dividing by 2/3 turns 20, 40, 680 and 1200 pixels into 30, 60, 1020 and 1800 units.
    EXPECT_TRUE(RectNear(safe.CanvasRect(), {30, 60, 1020, 1800}));
    EXPECT_TRUE(RectNear(safe.ScreenRect(), {20, 40, 680, 1200}));
}

}  // namespace
}  // namespace engine::ui::testing
