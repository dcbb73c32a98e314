/*
 * Feeds finger positions and direct values into a FloatingJoystick and checks the axes it reports,
 * where its background and handle are drawn, and when it is shown. JoystickScene builds a fresh
 * canvas for each scenario, and ExpectOutput compares the axes. Pointer events are queued on the
 * scene's event system and reach the stick in the next RunFrame, so a check on a finger follows a
 * frame. Calls made on the stick itself, such as SetDirectValue, ResetInput or SetEnabled, are
 * checked at once with no frame between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "UiTestSupport.h"
#include "engine/core/ConsoleLog.h"
#include "engine/ui/FloatingJoystick.h"
#include "util/Errors.h"
#include "support/ConsoleCapture.h"

namespace engine::ui::testing {
namespace {

/// A joystick whose zone is the bottom half of a 540 × 960 screen (a canvas unit is half a pixel),
/// resting at the zone's centre, with a radius of 100 units and a dead zone of 0.2.
struct JoystickScene {
    JoystickScene() {
        zone = &ui.Panel("Zone", {0, 0, 1080, 960});
        background = &ui.Box("Background", {}, &zone->GetTransform());
        background->AnchorMin = background->AnchorMax = background->Pivot = {0.5f, 0.5f};
        // The drawn size does not set the travel: the background reaches 150 units from its
        // centre, but full deflection comes at Radius, 100 units. An offset of 50 therefore reads
        // as 0.5.
        background->SizeDelta = {300, 300};
        handle = &ui.Box("Handle", {}, &background->GetTransform());
        // Anchored to the middle of the background, the handle's AnchoredPosition is its offset
        // from the background's centre. The tests rely on this when they compare it with the
        // finger's offset.
        handle->AnchorMin = handle->AnchorMax = handle->Pivot = {0.5f, 0.5f};
        handle->SizeDelta = {120, 120};
        ui.Panel("Top", {0, 960, 1080, 960});  // the upper half belongs to other widgets
        stick = &zone->Owner().AddComponent<FloatingJoystick>();
        stick->Background = background;
        stick->Handle = handle;
        stick->Radius = 100.0f;
        stick->DeadZone = 0.2f;
    }

    /// Pixels of a point in canvas units.
    static Vector2 Px(const Vector2& units) { return units * 0.5f; }

    // The pointers below refer to objects made through this scene, so they must not be used after
    // it is gone.
    UiScene ui{540, 960};
    RectTransform* zone;
    RectTransform* background;
    RectTransform* handle;
    FloatingJoystick* stick;
};

// The axes get a tolerance because they come from divisions and clamping. Direction is compared
// exactly, since it has to be the same two values and not a second calculation that could drift
// from them.
void ExpectOutput(const FloatingJoystick& stick, const Vector2& expected, const std::string& what) {
    EXPECT_NEAR(stick.Horizontal(), expected.x, 1e-4f) << what;
    EXPECT_NEAR(stick.Vertical(), expected.y, 1e-4f) << what;
    EXPECT_EQ(stick.Direction(), Vector2(stick.Horizontal(), stick.Vertical())) << what;
}

TEST(FloatingJoystick, TurnsTheFingersOffsetIntoAxes) {
    const struct {
        const char* what;
        JoystickAxes axes;
        JoystickSnap snap;
        Vector2 offset;  // canvas units from where the finger went down
        // Beyond the dead zone the value is not rescaled: 50 units give 0.5, not (0.5 - 0.2) /
        // 0.8. Past the rim the direction is kept, so {-300, 400}, of length 500, becomes {-0.6,
        // 0.8}. Snapping can leave the unit disc, since a snapped diagonal gives {1, 1}.
        Vector2 output;
        // The handle shows the clamped offset before dead zone and snapping. {10, 10} has a length
        // of about 0.14 radii and outputs nothing, yet the handle still moves there. An axis that
        // is switched off does hold the handle back.
        Vector2 handle;
    } cases[] = {
        {"still", JoystickAxes::Both, JoystickSnap::None, {0, 0}, {0, 0}, {0, 0}},
        {"half right", JoystickAxes::Both, JoystickSnap::None, {50, 0}, {0.5f, 0}, {50, 0}},
        {"a little down", JoystickAxes::Both, JoystickSnap::None, {0, -30}, {0, -0.3f}, {0, -30}},
        {"inside the dead zone", JoystickAxes::Both, JoystickSnap::None, {10, 10}, {0, 0}, {10, 10}},
        {"past the rim: clamped", JoystickAxes::Both, JoystickSnap::None, {300, 0}, {1, 0}, {100, 0}},
        {"past the rim, slanted", JoystickAxes::Both, JoystickSnap::None, {-300, 400}, {-0.6f, 0.8f}, {-60, 80}},
        {"both snap: near horizontal", JoystickAxes::Both, JoystickSnap::Both, {90, 30}, {1, 0}, {90, 30}},
        {"both snap: diagonal", JoystickAxes::Both, JoystickSnap::Both, {60, 60}, {1, 1}, {60, 60}},
        {"both snap: near down", JoystickAxes::Both, JoystickSnap::Both, {-30, -90}, {0, -1}, {-30, -90}},
        {"both snap: dead zone wins", JoystickAxes::Both, JoystickSnap::Both, {10, 10}, {0, 0}, {10, 10}},
        {"horizontal snaps, diagonal", JoystickAxes::Both, JoystickSnap::Horizontal, {60, 60}, {1, 0.6f}, {60, 60}},
        {"horizontal snaps, steep", JoystickAxes::Both, JoystickSnap::Horizontal, {20, 60}, {0, 0.6f}, {20, 60}},
        {"vertical snaps", JoystickAxes::Both, JoystickSnap::Vertical, {-50, -20}, {-0.5f, 0}, {-50, -20}},
        {"horizontal only", JoystickAxes::HorizontalOnly, JoystickSnap::None, {60, 80}, {0.6f, 0}, {60, 0}},
        {"horizontal only, mostly vertical", JoystickAxes::HorizontalOnly, JoystickSnap::None, {10, 90}, {0, 0}, {10, 0}},
        {"vertical only, clamped", JoystickAxes::VerticalOnly, JoystickSnap::None, {60, -250}, {0, -1}, {0, -100}},
    };
    // One stick serves all the rows, so each row has to end with the pointer up and the direct
    // value cleared, or the next would start from a held stick.
    JoystickScene scene;
    FloatingJoystick& stick = *scene.stick;
    scene.ui.engine.RunFrame();
    for (const auto& c : cases) {
        stick.Axes = c.axes;
        stick.Snap = c.snap;
        // Chosen away from the zone's centre at (540, 480). If offsets were measured from the rest
        // position, the "still" row would already read as a deflection of (-140, -180).
        const Vector2 down{400, 300};
        scene.ui.events.PointerDown(1, JoystickScene::Px(down));
        scene.ui.events.PointerMove(1, JoystickScene::Px(down + c.offset));
        scene.ui.engine.RunFrame();
        // Stops the test here, because the remaining checks mean nothing if the press never
        // reached the stick.
        ASSERT_TRUE(stick.IsHeld()) << c.what;
        ExpectOutput(stick, c.output, c.what);
        EXPECT_NEAR(scene.handle->AnchoredPosition.x, c.handle.x, 1e-3f) << c.what;
        EXPECT_NEAR(scene.handle->AnchoredPosition.y, c.handle.y, 1e-3f) << c.what;
        scene.ui.events.PointerUp(1, JoystickScene::Px(down + c.offset));
        scene.ui.engine.RunFrame();
        ExpectOutput(stick, {0, 0}, c.what);

        // A direct value of the same deflection (in radii) comes out the same.
        const std::string direct = std::string(c.what) + ", as a direct value";
        // Dividing by the radius turns units into radii: {300, 0} becomes {3, 0}, which lies
        // outside the unit disc and must be clamped just as the finger's offset was.
        stick.SetDirectValue(c.offset / stick.Radius);
        ExpectOutput(stick, c.output, direct);
        EXPECT_NEAR(scene.handle->AnchoredPosition.x, c.handle.x, 1e-3f) << direct;
        EXPECT_NEAR(scene.handle->AnchoredPosition.y, c.handle.y, 1e-3f) << direct;
        stick.ClearDirectValue();
        ExpectOutput(stick, {0, 0}, direct);
    }
}

// Follows one stick through the contest between its two sources. A held pointer decides the
// output, a direct value is remembered meanwhile and takes over on release, and with neither the
// stick goes back to its released state.
TEST(FloatingJoystick, ADirectValueShowsTheStickAtRestAndGivesWayToAPointer) {
    JoystickScene scene;
    FloatingJoystick& stick = *scene.stick;
    UiEventSystem& events = scene.ui.events;
    scene.background->AnchoredPosition = {0, -200};  // rests at (540, 280)
    scene.ui.engine.RunFrame();
    EXPECT_FALSE(stick.IsShown());
    EXPECT_FALSE(stick.HasDirectValue());

    stick.SetDirectValue({0, 1});
    EXPECT_TRUE(stick.HasDirectValue());
    EXPECT_TRUE(stick.IsShown());
    // Held means owned by a pointer. A direct value shows and steers the stick without holding it.
    EXPECT_FALSE(stick.IsHeld());
    ExpectOutput(stick, {0, 1}, "up");
    EXPECT_TRUE(RectNear(scene.background->CanvasRect(), {390, 130, 300, 300})) << "at rest";
    // The background's centre rests at (540, 280), so a full push up puts the handle's centre at
    // (540, 380). Less half its size of 120, its corner is (480, 320).
    EXPECT_TRUE(RectNear(scene.handle->CanvasRect(), {480, 320, 120, 120})) << "pushed up by the radius";
    stick.SetDirectValue({-2, 0});
    ExpectOutput(stick, {-1, 0}, "clamped to the unit disc");

    // A finger takes the stick and wins while it is held, whatever the keys say.
    events.PointerDown(1, JoystickScene::Px({800, 600}));
    events.PointerMove(1, JoystickScene::Px({800, 550}));
    scene.ui.engine.RunFrame();
    EXPECT_EQ(stick.OwnerPointer(), 1);
    ExpectOutput(stick, {0, -0.5f}, "the finger's");
    EXPECT_TRUE(RectNear(scene.background->CanvasRect(), {650, 450, 300, 300})) << "under the finger";
    // The value is stored but must not move anything yet. The handle stays centred on the finger
    // at (800, 550) until the release further down brings this value into play.
    stick.SetDirectValue({1, 0});
    ExpectOutput(stick, {0, -0.5f}, "the finger still wins");
    EXPECT_TRUE(RectNear(scene.handle->CanvasRect(), {740, 490, 120, 120})) << "under the finger";

    // When it goes up, the keys still pressed take over again at the rest position.
    events.PointerUp(1, JoystickScene::Px({800, 550}));
    scene.ui.engine.RunFrame();
    EXPECT_FALSE(stick.IsHeld());
    EXPECT_TRUE(stick.IsShown());
    ExpectOutput(stick, {1, 0}, "the direct value again");
    EXPECT_TRUE(RectNear(scene.background->CanvasRect(), {390, 130, 300, 300}));

    // Letting go of the keys releases the stick: it hides.
    stick.ClearDirectValue();
    EXPECT_FALSE(stick.HasDirectValue());
    ExpectOutput(stick, {0, 0}, "cleared");
    EXPECT_FALSE(stick.IsShown());
    EXPECT_EQ(scene.handle->AnchoredPosition, Vector2(0.0f));

    // Cleared while a finger holds it, the finger keeps it and its release is the usual one.
    stick.SetDirectValue({0, -1});
    // Pressing at (300, 300) and moving to (350, 300) gives 50 of 100 units. The stored {0, -1}
    // must not be mixed into that, either before or after it is cleared.
    events.PointerDown(2, JoystickScene::Px({300, 300}));
    events.PointerMove(2, JoystickScene::Px({350, 300}));
    scene.ui.engine.RunFrame();
    stick.ClearDirectValue();
    ExpectOutput(stick, {0.5f, 0}, "the finger's, after clearing");
    EXPECT_TRUE(stick.IsShown());
    events.PointerUp(2, JoystickScene::Px({350, 300}));
    scene.ui.engine.RunFrame();
    ExpectOutput(stick, {0, 0}, "released");
    EXPECT_FALSE(stick.IsShown());

    // A stick that returns to rest goes back there; a reset or turning off forgets the value.
    stick.Release = JoystickRelease::ReturnToRest;
    stick.SetDirectValue({0.5f, 0});
    stick.ClearDirectValue();
    EXPECT_TRUE(stick.IsShown());
    EXPECT_EQ(scene.background->AnchoredPosition, Vector2(0, -200));
    stick.SetDirectValue({0.5f, 0});
    stick.ResetInput();
    EXPECT_FALSE(stick.HasDirectValue());
    ExpectOutput(stick, {0, 0}, "reset");
    stick.SetDirectValue({0.5f, 0});
    stick.SetEnabled(false);
    EXPECT_FALSE(stick.HasDirectValue());
    stick.SetDirectValue({0.5f, 0});
    EXPECT_FALSE(stick.HasDirectValue()) << "ignored while turned off";
    ExpectOutput(stick, {0, 0}, "turned off");
    // The stick is still turned off here, so the argument is checked before the enabled state: a
    // NaN throws even where a valid value would be ignored.
    EXPECT_THROW(stick.SetDirectValue({std::nanf(""), 0}), util::ArgumentException);
}

// The background has to be centred on the finger by its rectangle, not by its pivot. With pivot
// (0, 0) the pivot must land at (250, 150), 150 units left of and below the finger at (400, 300).
// An offset measured from the pivot would then read as a full deflection before the finger had
// moved.
TEST(FloatingJoystick, MeasuresFromWhereTheBackgroundIsDrawnWhateverItsPivot) {
    for (const Vector2 pivot : {Vector2(0, 0), Vector2(1, 1), Vector2(0.5f, 0), Vector2(0.2f, 0.9f)}) {
        SCOPED_TRACE(::testing::Message() << "pivot " << pivot.x << ", " << pivot.y);
        JoystickScene scene;
        FloatingJoystick& stick = *scene.stick;
        scene.background->Pivot = pivot;
        scene.ui.engine.RunFrame();

        const Vector2 down{400, 300};
        scene.ui.events.PointerDown(1, JoystickScene::Px(down));
        scene.ui.engine.RunFrame();
        ExpectOutput(stick, {0, 0}, "touch-down, before the finger moves");
        EXPECT_TRUE(RectNear(scene.background->CanvasRect(), {250, 150, 300, 300})) << "drawn centred on the finger";
        // The handle is anchored to the middle of the background's rectangle, so its expected
        // place is the same for each of the pivots.
        EXPECT_TRUE(RectNear(scene.handle->CanvasRect(), {340, 240, 120, 120}));

        scene.ui.events.PointerMove(1, JoystickScene::Px(down + Vector2(0, -50)));
        scene.ui.engine.RunFrame();
        ExpectOutput(stick, {0, -0.5f}, "pulled down");
        EXPECT_TRUE(RectNear(scene.handle->CanvasRect(), {340, 190, 120, 120})) << "the handle under the finger";
    }
}

// Walks through ownership of the stick: the first finger down in the zone owns it, other fingers
// are ignored until that one lifts, and hiding the zone ends the ownership without a release.
TEST(FloatingJoystick, AppearsUnderTheFingerAndHidesOnRelease) {
    JoystickScene scene;
    FloatingJoystick& stick = *scene.stick;
    UiEventSystem& events = scene.ui.events;
    scene.ui.engine.RunFrame();
    EXPECT_FALSE(stick.IsShown()) << "hidden until touched";

    events.PointerDown(1, JoystickScene::Px({300, 1500}));  // above the zone
    scene.ui.engine.RunFrame();
    EXPECT_FALSE(stick.IsShown());
    EXPECT_FALSE(stick.IsHeld());
    events.PointerUp(1, JoystickScene::Px({300, 1500}));

    events.PointerDown(1, JoystickScene::Px({200, 250}));
    scene.ui.engine.RunFrame();
    EXPECT_TRUE(stick.IsShown());
    EXPECT_EQ(stick.OwnerPointer(), 1);
    EXPECT_TRUE(RectNear(scene.background->CanvasRect(), {50, 100, 300, 300})) << "centred on the finger";
    EXPECT_TRUE(RectNear(scene.handle->CanvasRect(), {140, 190, 120, 120}));

    // The handle follows; the background stays where the finger went down.
    events.PointerMove(1, JoystickScene::Px({200, 330}));
    scene.ui.engine.RunFrame();
    ExpectOutput(stick, {0, 0.8f}, "pushed up");
    EXPECT_TRUE(RectNear(scene.background->CanvasRect(), {50, 100, 300, 300}));
    EXPECT_TRUE(RectNear(scene.handle->CanvasRect(), {140, 270, 120, 120}));

    // A second finger, even in the zone, changes nothing until the first goes up.
    events.PointerDown(2, JoystickScene::Px({900, 800}));
    events.PointerMove(2, JoystickScene::Px({700, 500}));
    scene.ui.engine.RunFrame();
    ExpectOutput(stick, {0, 0.8f}, "second finger ignored");
    EXPECT_EQ(stick.OwnerPointer(), 1);
    events.PointerUp(2, JoystickScene::Px({700, 500}));
    scene.ui.engine.RunFrame();
    EXPECT_EQ(stick.OwnerPointer(), 1) << "its release is not ours either";

    // The move and the release arrive in the same frame. The release has the last word, so no
    // deflection from the move may be left over.
    events.PointerMove(1, JoystickScene::Px({150, 250}));
    events.PointerUp(1, JoystickScene::Px({150, 250}));
    scene.ui.engine.RunFrame();
    ExpectOutput(stick, {0, 0}, "released");
    EXPECT_FALSE(stick.IsShown());
    EXPECT_FALSE(stick.IsHeld());
    EXPECT_EQ(scene.handle->AnchoredPosition, Vector2(0.0f));

    // Now another finger may take it.
    events.PointerDown(2, JoystickScene::Px({800, 400}));
    events.PointerMove(2, JoystickScene::Px({700, 400}));
    scene.ui.engine.RunFrame();
    EXPECT_EQ(stick.OwnerPointer(), 2);
    ExpectOutput(stick, {-1, 0}, "the second finger's turn");

    // Hiding the whole zone (a pause screen, say) lets go and hides the stick.
    scene.zone->Owner().SetActive(false);
    ExpectOutput(stick, {0, 0}, "zone hidden");
    EXPECT_FALSE(stick.IsHeld());
    scene.zone->Owner().SetActive(true);
    EXPECT_FALSE(stick.IsShown()) << "back, but hidden until touched";
    events.PointerUp(2, JoystickScene::Px({700, 400}));
    scene.ui.engine.RunFrame();
    EXPECT_FALSE(stick.IsShown());
}

TEST(FloatingJoystick, CanReturnToRestAndBeResetOrTurnedOff) {
    JoystickScene scene;
    FloatingJoystick& stick = *scene.stick;
    stick.Release = JoystickRelease::ReturnToRest;
    // Set before the first frame and away from the zone's centre, so that returning to rest can be
    // told from simply returning to the anchor.
    scene.background->AnchoredPosition = {0, -200};
    UiEventSystem& events = scene.ui.events;
    scene.ui.engine.RunFrame();
    EXPECT_TRUE(stick.IsShown()) << "a stick that returns to rest is always shown";

    events.PointerDown(1, JoystickScene::Px({800, 600}));
    events.PointerMove(1, JoystickScene::Px({850, 600}));
    scene.ui.engine.RunFrame();
    ExpectOutput(stick, {0.5f, 0}, "held");
    // While held, the background is centred at (800, 600), which is (260, 120) from the anchor at
    // (540, 480).
    EXPECT_NE(scene.background->AnchoredPosition, Vector2(0, -200));
    events.PointerUp(1, JoystickScene::Px({850, 600}));
    scene.ui.engine.RunFrame();
    ExpectOutput(stick, {0, 0}, "released");
    EXPECT_EQ(scene.background->AnchoredPosition, Vector2(0, -200)) << "back at rest";
    EXPECT_TRUE(stick.IsShown());

    // ResetInput lets go at once (for a pause, say); the finger's later moves do nothing.
    events.PointerDown(1, JoystickScene::Px({500, 500}));
    events.PointerMove(1, JoystickScene::Px({500, 400}));
    scene.ui.engine.RunFrame();
    ExpectOutput(stick, {0, -1}, "pulled down");
    // The finger is still down, so ownership must be dropped along with the output. Otherwise the
    // move to (500, 300) would steer the stick again.
    stick.ResetInput();
    ExpectOutput(stick, {0, 0}, "reset");
    EXPECT_FALSE(stick.IsHeld());
    EXPECT_EQ(scene.handle->AnchoredPosition, Vector2(0.0f));
    events.PointerMove(1, JoystickScene::Px({500, 300}));
    scene.ui.engine.RunFrame();
    ExpectOutput(stick, {0, 0}, "the old finger no longer steers");
    events.PointerUp(1, JoystickScene::Px({500, 300}));

    stick.Hide();
    EXPECT_FALSE(stick.IsShown());
    stick.Show();
    EXPECT_TRUE(stick.IsShown());

    // Turning the stick off while held releases it.
    events.PointerDown(3, JoystickScene::Px({300, 300}));
    events.PointerMove(3, JoystickScene::Px({400, 300}));
    scene.ui.engine.RunFrame();
    ExpectOutput(stick, {1, 0}, "held again");
    // Turning off does the work of a release without waiting for a frame: the output drops to zero
    // and the background goes back to its rest position.
    stick.SetEnabled(false);
    ExpectOutput(stick, {0, 0}, "turned off");
    EXPECT_EQ(scene.background->AnchoredPosition, Vector2(0, -200));
}

TEST(FloatingJoystick, NeedsItsPartsAndWorksOnceItHasThem) {
    JoystickScene scene;
    FloatingJoystick& stick = *scene.stick;
    // Cleared before the first frame, so the start step runs without a background. Show needs it
    // too and throws directly to its caller.
    stick.Background = nullptr;
    EXPECT_THROW(stick.Show(), util::InvalidOperationException);

    // Has to exist before the frame runs, or the logged error would not be captured.
    testsupport::ConsoleCapture log;
    scene.ui.engine.RunFrame();  // the start step fails and the engine logs it
    const std::vector<std::string> errors = log.Messages();
    // Exactly one message is expected, and the test stops otherwise because errors[0] is read
    // next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("the joystick on 'Canvas/Zone' has no background"), std::string::npos) << errors[0];

    // A failed start must not be final. Once the background is supplied, the same component takes
    // the next press, and 50 units up read as 0.5.
    stick.Background = scene.background;
    scene.ui.events.PointerDown(1, JoystickScene::Px({500, 500}));
    scene.ui.events.PointerMove(1, JoystickScene::Px({500, 550}));
    scene.ui.engine.RunFrame();
    EXPECT_TRUE(stick.IsShown());
    ExpectOutput(stick, {0, 0.5f}, "working now");
}

}  // namespace
}  // namespace engine::ui::testing
