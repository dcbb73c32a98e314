/*
 * Checks where a rect transform puts its rectangle, in canvas units and in pixels, with y growing
 * upwards. Two results are kept apart: the layout (CanvasRect, ScreenRect), which follows from
 * anchors, pivot, position and size, and the shown shape (corners, bounds, mapping), which adds
 * the scale and rotation of the transforms. The tests build a small tree in a UiScene, set public
 * fields and compare rectangles given as x, y, width and height.
 */
#include <gtest/gtest.h>

#include <array>

#include "UiTestSupport.h"
#include "util/Errors.h"

namespace engine::ui::testing {
namespace {

struct LayoutCase {
    const char* what;
    Vector2 anchorMin;
    Vector2 anchorMax;
    Vector2 pivot;
    Vector2 anchoredPosition;
    Vector2 sizeDelta;
    Rect expected;
};

// The anchors pick a rectangle inside the parent, SizeDelta is added to its size, and the pivot
// sits AnchoredPosition away from the same fraction of that anchor rectangle. For the top bar, the
// anchors give x 100..500 at y 800, so the size is 400 + 0 by 0 + 80. The pivot lands at y 800 -
// 10 = 790, and being the top edge it puts the bottom at 710.
TEST(RectTransform, LaysOutInItsParentByAnchorsPivotPositionAndSize) {
    // The parent spans x 100..500 and y 200..800 of the canvas.
    const LayoutCase cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {250, 475, 100, 50}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40}, {110, 220, 30, 40}},
        {"top-right corner, inset", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {50, 60}, {440, 720, 50, 60}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {110, 220, 380, 560}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 80}, {100, 710, 400, 80}},
        {"pivot at its top-left", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {0, 0}, {100, 100}, {300, 400, 100, 100}},
        {"part of the parent", {0.25f, 0}, {0.75f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {200, 200, 200, 300}},
    };
    UiScene ui;
    RectTransform& parent = ui.Box("Parent", {100, 200, 400, 600});
    RectTransform& child = ui.Box("Child", {}, &parent.GetTransform());
    // The same child is reused, so a case has to set all five fields or it would inherit the
    // previous one's values.
    for (const LayoutCase& c : cases) {
        child.AnchorMin = c.anchorMin;
        child.AnchorMax = c.anchorMax;
        child.Pivot = c.pivot;
        child.AnchoredPosition = c.anchoredPosition;
        child.SizeDelta = c.sizeDelta;
        ui.engine.RunFrame();
        EXPECT_TRUE(RectNear(child.CanvasRect(), c.expected)) << c.what;
        EXPECT_TRUE(RectNear(parent.CanvasRect(), {100, 200, 400, 600}));
    }
}

// With anchors in opposite corners the size is the parent's plus SizeDelta, so the margin stays 50
// units while the canvas widens from 1080 to 3413.3. The badge's anchors meet in one point, so its
// size is SizeDelta alone.
TEST(RectTransform, StretchingAnchorsFollowTheParentAndTheScreen) {
    UiScene ui;
    RectTransform& panel = ui.Box("Panel", {});
    panel.StretchToParent();
    panel.Pivot = {0.5f, 0.5f};
    panel.SizeDelta = {-100, -100};  // a margin of 50 all round
    RectTransform& badge = ui.Box("Badge", {}, &panel.GetTransform());
    // The badge's top-right corner meets the panel's at (1030, 1870), so its rectangle starts 40
    // units before that, at (990, 1830).
    badge.AnchorMin = badge.AnchorMax = badge.Pivot = {1, 1};
    badge.SizeDelta = {40, 40};
    ui.engine.RunFrame();
    EXPECT_TRUE(RectNear(panel.CanvasRect(), {50, 50, 980, 1820}));
    EXPECT_TRUE(RectNear(badge.CanvasRect(), {990, 1830, 40, 40}));

    // Landscape, matching the height: the canvas is 3413.3 units wide and 1920 high.
    ui.canvas.MatchWidthOrHeight = 1.0f;
    ui.screen.SetOrientation(ScreenOrientation::Landscape);
    ui.engine.RunFrame();
    // The scale is 1080 / 1920 = 0.5625 pixels a unit, and the 1920 pixels of width divided by
    // that give the canvas width.
    const float width = 1920.0f / (1080.0f / 1920.0f);
    EXPECT_TRUE(RectNear(panel.CanvasRect(), {50, 50, width - 100, 1820}, 0.01f));
    EXPECT_TRUE(RectNear(badge.CanvasRect(), {width - 90, 1830, 40, 40}, 0.01f)) << "a fixed-size child keeps its size";
    EXPECT_TRUE(RectNear(badge.ScreenRect(), {1920 - 90 * 0.5625f, 1830 * 0.5625f, 22.5f, 22.5f}, 0.01f));
}

// The search for a parent rectangle climbs past objects without a rect transform and ends at the
// canvas. Inner therefore starts at (200 + 50, 400 + 50) in canvas units and at half of that,
// (125, 225), in pixels.
TEST(RectTransform, UsesTheNearestRectAboveAndTheCanvasAtTheTop) {
    UiScene ui(540, 960);  // half the reference resolution: a canvas unit is half a pixel
    auto& canvasRect = ui.canvasObject.AddComponent<RectTransform>();
    canvasRect.SizeDelta = {5, 5};  // ignored: a canvas's rectangle is the canvas
    // A plain object between two UI objects does not break the chain.
    GameObject& folder = ui.engine.GetWorld().CreateObject("Folder", &ui.canvasObject.GetTransform());
    RectTransform& outer = ui.Box("Outer", {200, 400, 200, 200}, &folder.GetTransform());
    RectTransform& inner = ui.Box("Inner", {50, 50, 20, 10}, &outer.GetTransform());
    ui.engine.RunFrame();
    EXPECT_TRUE(RectNear(canvasRect.CanvasRect(), {0, 0, 1080, 1920}));
    EXPECT_TRUE(RectNear(outer.CanvasRect(), {200, 400, 200, 200}));
    EXPECT_TRUE(RectNear(inner.CanvasRect(), {250, 450, 20, 10}));
    EXPECT_TRUE(RectNear(inner.ScreenRect(), {125, 225, 10, 5}));

    GameObject& loose = ui.engine.GetWorld().CreateObject("Loose");
    auto& orphan = loose.AddComponent<RectTransform>();
    EXPECT_THROW(orphan.CanvasRect(), util::InvalidOperationException) << "a rect transform needs a canvas above";
}

/// Whether each corner is within `tolerance` of the expected one.
::testing::AssertionResult CornersNear(const std::array<Vector2, 4>& actual, const std::array<Vector2, 4>& expected,
                                       float tolerance = 1e-3f) {
    // Corners are compared index by index, in the order bottom-left, bottom-right, top-right,
    // top-left of the unturned rectangle. Turning or mirroring keeps that order, so the right
    // points in another order fail.
    for (std::size_t i = 0; i < actual.size(); ++i) {
        if (std::abs(actual[i].x - expected[i].x) > tolerance || std::abs(actual[i].y - expected[i].y) > tolerance) {
            return ::testing::AssertionFailure() << "corner " << i << " is (" << actual[i].x << ", " << actual[i].y
                                                 << "), expected (" << expected[i].x << ", " << expected[i].y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

Quaternion TurnZ(float degrees) { return EulerDegrees({0, 0, degrees}); }

// The child's own scale and turn apply first, about its pivot, then the parent's about the
// parent's pivot. With the parent scaled by (2, 0.5), its corner (100, 200) lies (-200, -100) from
// the pivot (300, 300), which becomes (-400, -50) and ends at (-100, 250). With the child halved
// too, its corner (200, 300) first moves to (150, 250), then to (0, 275).
TEST(RectTransform, ScalesAndTurnsAboutItsPivotAndPassesThatToItsChildren) {
    UiScene ui(540, 960);  // a canvas unit is half a pixel
    // A 400 × 200 parent centred on (300, 300), a 100 × 100 child at its bottom-left corner.
    RectTransform& parent = ui.Box("Parent", {100, 200, 400, 200});
    parent.Pivot = {0.5f, 0.5f};
    parent.AnchoredPosition = {300, 300};
    RectTransform& child = ui.Box("Child", {0, 0, 100, 100}, &parent.GetTransform());
    Transform& parentTransform = parent.GetTransform();
    Transform& childTransform = child.GetTransform();

    // The z scale of 7 must not show in the flat corners, and a scale of zero is valid input that
    // puts both boxes on the parent's pivot.
    const struct {
        const char* what;
        Vector3 parentScale;
        Quaternion parentTurn;
        Vector3 childScale;
        Quaternion childTurn;
        std::array<Vector2, 4> parentCorners;
        std::array<Vector2, 4> childCorners;
    } cases[] = {
        {"untouched", Vector3(1), TurnZ(0), Vector3(1), TurnZ(0),
         {{{100, 200}, {500, 200}, {500, 400}, {100, 400}}},
         {{{100, 200}, {200, 200}, {200, 300}, {100, 300}}}},
        {"parent scaled: the child too, about the parent's pivot", {2, 0.5f, 7}, TurnZ(0), Vector3(1), TurnZ(0),
         {{{-100, 250}, {700, 250}, {700, 350}, {-100, 350}}},
         {{{-100, 250}, {100, 250}, {100, 300}, {-100, 300}}}},
        {"both scaled: the child's own about its pivot (bottom-left) on top", {2, 0.5f, 1}, TurnZ(0), {0.5f, 0.5f, 1},
         TurnZ(0),
         {{{-100, 250}, {700, 250}, {700, 350}, {-100, 350}}},
         {{{-100, 250}, {0, 250}, {0, 275}, {-100, 275}}}},
        {"parent a quarter turn left", Vector3(1), TurnZ(90), Vector3(1), TurnZ(0),
         {{{400, 100}, {400, 500}, {200, 500}, {200, 100}}},
         {{{400, 100}, {400, 200}, {300, 200}, {300, 100}}}},
        {"child a quarter turn right about its corner", Vector3(1), TurnZ(0), Vector3(1), TurnZ(-90),
         {{{100, 200}, {500, 200}, {500, 400}, {100, 400}}},
         {{{100, 200}, {100, 100}, {200, 100}, {200, 200}}}},
        {"mirrored child", Vector3(1), TurnZ(0), {-1, 1, 1}, TurnZ(0),
         {{{100, 200}, {500, 200}, {500, 400}, {100, 400}}},
         {{{100, 200}, {0, 200}, {0, 300}, {100, 300}}}},
        {"scaled to nothing", Vector3(0), TurnZ(0), Vector3(1), TurnZ(0),
         {{{300, 300}, {300, 300}, {300, 300}, {300, 300}}},
         {{{300, 300}, {300, 300}, {300, 300}, {300, 300}}}},
    };
    // No frame runs in this loop: the corners have to follow the transforms as soon as they are
    // set.
    for (const auto& c : cases) {
        parentTransform.SetLocalScale(c.parentScale);
        parentTransform.SetLocalRotation(c.parentTurn);
        childTransform.SetLocalScale(c.childScale);
        childTransform.SetLocalRotation(c.childTurn);
        EXPECT_TRUE(CornersNear(parent.CanvasCorners(), c.parentCorners)) << c.what;
        EXPECT_TRUE(CornersNear(child.CanvasCorners(), c.childCorners)) << c.what;
        std::array<Vector2, 4> pixels = c.childCorners;
        for (Vector2& corner : pixels) corner *= 0.5f;
        EXPECT_TRUE(CornersNear(child.ScreenCorners(), pixels)) << c.what;
        // The layout itself is untouched by the turn and the scale.
        EXPECT_TRUE(RectNear(parent.CanvasRect(), {100, 200, 400, 200})) << c.what;
        EXPECT_TRUE(RectNear(child.CanvasRect(), {100, 200, 100, 100})) << c.what;
        EXPECT_TRUE(RectNear(child.ScreenRect(), {50, 100, 50, 50})) << c.what;
    }
}

TEST(RectTransform, AnEighthTurnStandsOnACornerWithinItsBounds) {
    UiScene ui(540, 960);
    RectTransform& box = ui.Box("Box", {450, 450, 100, 100});
    box.Pivot = {0.5f, 0.5f};
    box.AnchoredPosition = {500, 500};
    box.GetTransform().SetLocalRotation(TurnZ(45));
    // Half the diagonal of the square, about 70.7 units, is how far a corner reaches from the
    // centre. The bounds are 2h units wide, which is h pixels at half a pixel a unit.
    const float h = 50.0f * std::sqrt(2.0f);
    EXPECT_TRUE(CornersNear(box.CanvasCorners(), {{{500, 500 - h}, {500 + h, 500}, {500, 500 + h}, {500 - h, 500}}}));
    EXPECT_TRUE(RectNear(box.ScreenBounds(), {(500 - h) / 2, (500 - h) / 2, h, h}));


    // Anything laid out in the box (a picture's drawn area, a line of text) maps the same way,
    // and the map tells how large and how turned it is shown: here under a parent scaled by 3.
    RectTransform& holder = ui.Box("Holder", {0, 0, 1080, 1920});
    // Passing false keeps the box's local values instead of adjusting them to hold its place, so
    // the holder's scale shows in full.
    box.GetTransform().SetParent(&holder.GetTransform(), false);
    holder.GetTransform().SetLocalScale({3, 3, 1});
    const RectTransform::Mapping shown = box.ScreenMapping();
    EXPECT_NEAR(shown.Scale().x, 1.5f, 1e-5f) << "3 times, at half a pixel a unit";
    EXPECT_NEAR(shown.Scale().y, 1.5f, 1e-5f);
    EXPECT_NEAR(shown.Rotation(), std::acos(-1.0f) / 4, 1e-5f);
    // The mapping takes points of the plain layout, before turn and scale, so the layout rectangle
    // must come out as the screen corners.
    EXPECT_TRUE(CornersNear(shown.Corners(box.CanvasRect()), box.ScreenCorners()));
    const Vector2 centre = shown(Vector2(500, 500));
    EXPECT_NEAR(centre.x, 750.0f, 1e-3f) << "the box's centre, three times as far from the holder's corner";
    EXPECT_NEAR(centre.y, 750.0f, 1e-3f);
    box.GetTransform().SetParent(&ui.canvasObject.GetTransform(), false);

    // A tilt about x is seen edge-on: its height shrinks by the cosine, its width stays.
    box.GetTransform().SetLocalRotation(EulerDegrees({60, 0, 0}));
    // The cosine of 60 degrees is 0.5, so the height is 100 × 0.5 units, or 25 pixels, centred on
    // y 250.
    EXPECT_TRUE(RectNear(box.ScreenBounds(), {225, 237.5f, 50, 25}));
}

TEST(RectTransform, PlacesItsPivotAndExposesTheAnchoredPosition) {
    UiScene ui;
    RectTransform& parent = ui.Box("Parent", {100, 100, 400, 400});
    RectTransform& child = ui.Box("Child", {}, &parent.GetTransform());
    child.AnchorMin = {0.5f, 0};
    child.AnchorMax = {1, 0.5f};
    child.Pivot = {0.25f, 0.75f};
    // Spread anchors and an off-centre pivot shift the point AnchoredPosition counts from, so the
    // setter has to work back through both.
    child.SetPivotPosition({333, 222});
    ui.engine.RunFrame();
    EXPECT_NEAR(child.PivotPosition().x, 333.0f, 1e-3f);
    EXPECT_NEAR(child.PivotPosition().y, 222.0f, 1e-3f);

    // A wrong kind of value or an unknown name is refused with false, not an exception, and an
    // unknown name reads back as an empty optional.
    PropertyTarget& target = child;
    ASSERT_TRUE(target.SetProperty("AnchoredPosition", Vector2(7, 8)));
    EXPECT_EQ(child.AnchoredPosition, Vector2(7, 8));
    EXPECT_EQ(std::get<Vector2>(*target.GetProperty("AnchoredPosition")), Vector2(7, 8));
    EXPECT_FALSE(target.SetProperty("AnchoredPosition", 1.0f)) << "a float is the wrong kind";
    EXPECT_FALSE(target.SetProperty("Size", Vector2(1, 1)));
    EXPECT_FALSE(target.GetProperty("Size").has_value());
}

}  // namespace
}  // namespace engine::ui::testing
