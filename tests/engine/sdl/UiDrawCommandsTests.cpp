/*
 * Checks the list of draw commands that CollectUiDrawCommands makes from a UI, without a window or
 * any drawing. A test builds objects through the UiScene inside DrawScene, and Commands then
 * collects the list anew at each call, so a change to a component shows in the next call. Drawn
 * reduces the list to names for questions of order and visibility, while Only picks one command
 * for its corners, colour or text. Layout is set in canvas units with y up; commands are in draw
 * pixels with y down, so expected values are halved and subtracted from 960.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/sdl/UiDrawCommands.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"

namespace engine::sdl {
namespace {

using ui::testing::UiScene;

/// A 540 × 960 window with one canvas of 1080 × 1920 reference units (a unit is half a pixel).
struct DrawScene {
    // Equal points and pixels mean a display scale of 1, so the canvas scale of one half is the
    // single factor in the expected numbers.
    DrawScene() { window.Points = window.Pixels = {540.0f, 960.0f}; }

    std::vector<UiDrawCommand> Commands() { return CollectUiDrawCommands(ui.engine.GetWorld(), window); }

    /// The names of the objects drawn, in draw order.
    std::vector<std::string> Drawn() {
        std::vector<std::string> names;
        for (const UiDrawCommand& command : Commands()) names.push_back(command.Object->Name());
        return names;
    }

    /// The single command drawn for `name`; fails the test when there is not exactly one.
    UiDrawCommand Only(const std::string& name) {
        // Collected by value, because the list from Commands is gone once the loop ends.
        std::vector<UiDrawCommand> found;
        for (const UiDrawCommand& command : Commands()) {
            if (command.Object->Name() == name) found.push_back(command);
        }
        // EXPECT instead of ASSERT, since GoogleTest's fatal checks work just in functions
        // returning void. The function therefore goes on after a failure and returns an empty
        // command when nothing was found.
        EXPECT_EQ(found.size(), 1u) << name;
        return found.empty() ? UiDrawCommand{} : found.front();
    }

    // Must be the same size as the window set in the constructor, or layout and draw pixels would
    // not agree.
    UiScene ui{540, 960};
    ui::WindowMetrics window;
};

// The small tolerance absorbs rounding in products such as 0.8 * 0.5 * 0.5. `what` names the case
// in the failure message.
void ExpectColour(const Color& actual, const Color& expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-4f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-4f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-4f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-4f) << what;
}

TEST(UiDrawCommands, AnchoredRectanglesLandInDrawPixelsScaledToTheWindow) {
    DrawScene scene;
    // 200 × 100 units anchored at the bottom centre, its bottom 100 units up.
    ui::RectTransform& button = scene.ui.Panel("Button", {});
    button.AnchorMin = button.AnchorMax = {0.5f, 0.0f};
    button.Pivot = {0.5f, 0.0f};
    // The anchor is at x = 540 units, so the box covers x 440..640 and y 100..200 in units. Half
    // of that is x 220..320 and y 50..100 in screen pixels.
    button.AnchoredPosition = {0.0f, 100.0f};
    button.SizeDelta = {200.0f, 100.0f};
    button.Owner().GetComponent<ui::Image>()->Color = {1.0f, 0.0f, 0.0f, 1.0f};

    const UiDrawCommand command = scene.Only("Button");
    EXPECT_EQ(command.Shape, UiShape::Quad);
    // Screen pixels x 220..320, y 50..100 (bottom-left origin) are draw pixels y 860..910.
    const std::array<Vector2, 4> expected{Vector2(220, 860), Vector2(320, 860), Vector2(320, 910), Vector2(220, 910)};
    // Corners run clockwise as seen on the screen: top-left, top-right, bottom-right, bottom-left.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(command.Corners[i].x, expected[i].x, 1e-3f) << "corner " << i;
        EXPECT_NEAR(command.Corners[i].y, expected[i].y, 1e-3f) << "corner " << i;
    }
    EXPECT_TRUE(ui::testing::RectNear(command.Bounds(), {220, 860, 100, 50}));
    ExpectColour(command.Colour, {1, 0, 0, 1}, "tint");
}

TEST(UiDrawCommands, QuadsAndTextsAreShownTurnedAndScaledWithTheirTransforms) {
    DrawScene scene;
    // 400 × 200 units (200 × 100 pixels) centred on the screen, turned a quarter anticlockwise.
    ui::RectTransform& box = scene.ui.Panel("Banner", {});
    box.AnchorMin = box.AnchorMax = box.Pivot = {0.5f, 0.5f};
    box.AnchoredPosition = {0.0f, 0.0f};
    box.SizeDelta = {400.0f, 200.0f};
    // The pivot is in the middle, so the turn leaves the centre at draw pixel (270, 480).
    box.GetTransform().SetLocalRotation(EulerDegrees({0.0f, 0.0f, 90.0f}));
    // Its label, twice as large with the parent's turn inherited.
    ui::RectTransform& labelBox = scene.ui.Box("Label", {}, &box.GetTransform());
    labelBox.StretchToParent();
    // With the pivot in the middle, the doubling below grows the label evenly around the banner's
    // centre.
    labelBox.Pivot = {0.5f, 0.5f};
    labelBox.GetTransform().SetLocalScale({2.0f, 2.0f, 1.0f});
    auto& label = labelBox.Owner().AddComponent<ui::Text>();
    label.Content = "GO!";
    label.FontSize = 40.0f;

    // Turned anticlockwise on the screen, the rectangle's top-left corner comes down to the
    // bottom-left: at draw pixels (220, 580) with the centre at (270, 480).
    const std::array<Vector2, 4> banner{Vector2(220, 580), Vector2(220, 380), Vector2(320, 380), Vector2(320, 580)};
    const UiDrawCommand quad = scene.Only("Banner");
    // Corners keep their place in the rectangle, not on the screen. Corner 0 starts 100 pixels
    // left of and 50 above the centre; a quarter turn anticlockwise takes it to 50 left and 100
    // below, which is (220, 580).
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(quad.Corners[i].x, banner[i].x, 1e-3f) << "corner " << i;
        EXPECT_NEAR(quad.Corners[i].y, banner[i].y, 1e-3f) << "corner " << i;
    }

    const UiDrawCommand text = scene.Only("Label");
    EXPECT_FLOAT_EQ(text.FontSize, 40.0f) << "40 units at half a pixel each, doubled";
    // The label fills the banner's 200 × 100 pixels and is doubled to 400 × 200. Its top-left
    // corner, 200 left and 100 up, turns to 100 left and 200 down of (270, 480). Upright, the
    // turned label is 200 wide and 400 high.
    EXPECT_NEAR(text.Corners[0].x, 170.0f, 1e-3f);
    EXPECT_NEAR(text.Corners[0].y, 680.0f, 1e-3f);
    EXPECT_TRUE(ui::testing::RectNear(text.Bounds(), {170, 280, 200, 400}));
}

TEST(UiDrawCommands, CanvasesBySortOrderAndObjectsInHierarchyOrder) {
    DrawScene scene;
    // Raised from its default so that other canvases can be placed below, level with and above it.
    scene.ui.canvas.SortOrder = 5;
    ui::RectTransform& parent = scene.ui.Panel("Parent", {0, 0, 500, 500});
    scene.ui.Panel("Child", {0, 0, 100, 100}, &parent.GetTransform());
    scene.ui.Panel("Sibling", {0, 0, 100, 100});

    // A canvas made later with a lower sort order is drawn first; one nested in the first canvas
    // is drawn in its own turn, not with its parent's objects.
    GameObject& back = scene.ui.engine.GetWorld().CreateObject("BackCanvas");
    back.AddComponent<ui::Canvas>().SortOrder = -1;
    scene.ui.Panel("Behind", {0, 0, 50, 50}, &back.GetTransform());
    GameObject& nested = scene.ui.engine.GetWorld().CreateObject("Nested", &parent.GetTransform());
    nested.AddComponent<ui::Canvas>().SortOrder = 9;
    scene.ui.Panel("InNested", {0, 0, 50, 50}, &nested.GetTransform());
    // Has the same sort order as the first canvas, so the tie must be settled by their order in
    // the world, with the earlier one drawn first.
    GameObject& tied = scene.ui.engine.GetWorld().CreateObject("TiedCanvas");
    tied.AddComponent<ui::Canvas>().SortOrder = 5;
    scene.ui.Panel("Tied", {0, 0, 50, 50}, &tied.GetTransform());

    // Sort orders run -1, 5, 5, 9. Within a canvas a parent comes before its children and those
    // before the parent's next sibling. InNested sits under Parent in the tree but comes last,
    // because its canvas has order 9. The canvas objects have nothing to draw and so do not
    // appear.
    EXPECT_EQ(scene.Drawn(), (std::vector<std::string>{"Behind", "Parent", "Child", "Sibling", "Tied", "InNested"}));
}

TEST(UiDrawCommands, WhatIsSwitchedOffOrInvisibleDrawsNothing) {
    // Each case is a plain function pointer, so the lambdas cannot capture anything and receive
    // the scene and the box as arguments.
    const struct {
        const char* what;
        void (*change)(DrawScene&, ui::RectTransform& box);
    } cases[] = {
        {"inactive object", [](DrawScene&, ui::RectTransform& box) { box.Owner().SetActive(false); }},
        {"inactive parent",
         [](DrawScene& scene, ui::RectTransform& box) {
             // Puts a new object between the canvas and the box and switches off that one, so the
             // box itself stays active.
             GameObject& parent = scene.ui.engine.GetWorld().CreateObject("Off", &scene.ui.canvasObject.GetTransform());
             box.GetTransform().SetParent(&parent.GetTransform(), false);
             parent.SetActive(false);
         }},
        {"disabled image",
         [](DrawScene&, ui::RectTransform& box) { box.Owner().GetComponent<ui::Image>()->SetEnabled(false); }},
        {"disabled canvas", [](DrawScene& scene, ui::RectTransform&) { scene.ui.canvas.SetEnabled(false); }},
        {"transparent colour",
         [](DrawScene&, ui::RectTransform& box) { box.Owner().GetComponent<ui::Image>()->Color.a = 0; }},
        {"group at opacity 0",
         [](DrawScene& scene, ui::RectTransform&) { scene.ui.canvasObject.AddComponent<ui::CanvasGroup>().Alpha = 0; }},
    };
    for (const auto& c : cases) {
        // A new scene for every case keeps one change from hiding the effect of the next.
        DrawScene scene;
        ui::RectTransform& box = scene.ui.Panel("Box", {0, 0, 100, 100});
        // Shows that the box is drawn before the change; without this, a box that never appeared
        // would pass.
        ASSERT_EQ(scene.Drawn().size(), 1u) << c.what;
        c.change(scene, box);
        EXPECT_TRUE(scene.Drawn().empty()) << c.what;
    }
}

TEST(UiDrawCommands, GroupOpacityMultipliesDownTheTree) {
    DrawScene scene;
    ui::RectTransform& outer = scene.ui.Panel("Outer", {0, 0, 500, 500});
    outer.Owner().AddComponent<ui::CanvasGroup>().Alpha = 0.5f;
    ui::RectTransform& inner = scene.ui.Panel("Inner", {0, 0, 100, 100}, &outer.GetTransform());
    inner.Owner().AddComponent<ui::CanvasGroup>().Alpha = 0.5f;
    inner.Owner().GetComponent<ui::Image>()->Color = {0.2f, 0.4f, 0.6f, 0.8f};

    // A group also fades its own object: the untinted image keeps its white and gets alpha 0.5.
    ExpectColour(scene.Only("Outer").Colour, {1, 1, 1, 0.5f}, "outer");
    // The image's own alpha and both groups multiply, 0.8 * 0.5 * 0.5 = 0.2. Red, green and blue
    // stay as set.
    ExpectColour(scene.Only("Inner").Colour, {0.2f, 0.4f, 0.6f, 0.2f}, "inner");
}

TEST(UiDrawCommands, ButtonsShowPressedAndDisabledOnTheirGraphicsAndBelow) {
    DrawScene scene;
    ui::RectTransform& box = scene.ui.Panel("Button", {0, 0, 400, 200});
    auto& button = box.Owner().AddComponent<ui::Button>();
    box.Owner().GetComponent<ui::Image>()->Color = {0.9f, 0.2f, 0.1f, 1.0f};
    // The label covers the same area as the button, so the press below has to reach the button
    // although its label lies on top.
    ui::RectTransform& labelBox = scene.ui.Box("Label", {0, 0, 400, 200}, &box.GetTransform());
    auto& label = labelBox.Owner().AddComponent<ui::Text>();
    label.Content = "Play";
    label.Color = {1.0f, 1.0f, 1.0f, 1.0f};
    const Color normal{0.9f, 0.2f, 0.1f, 1.0f};

    ExpectColour(scene.Only("Button").Colour, normal, "normal");

    // Screen pixels with y up. The button covers 200 × 100 pixels from the corner, so this is its
    // middle.
    scene.ui.events.PointerDown(0, {100, 50});
    // Pointer events wait in a queue, and the button does not change until they are processed.
    scene.ui.events.ProcessQueued();
    ASSERT_TRUE(button.IsPressed());
    // The expected colour comes from ApplyButtonLook itself, so this test checks which look is
    // chosen; the next test checks what the looks do to a colour.
    ExpectColour(scene.Only("Button").Colour, ApplyButtonLook(normal, ButtonLook::Pressed), "pressed");
    // Let go first, so that the checks below see a disabled button that is not also pressed.
    scene.ui.events.PointerUp(0, {100, 50});
    scene.ui.events.ProcessQueued();

    button.Interactable = false;
    ExpectColour(scene.Only("Button").Colour, ApplyButtonLook(normal, ButtonLook::Disabled), "disabled");
    // The label has no button of its own and takes the look from the one above it.
    ExpectColour(scene.Only("Label").Colour, ApplyButtonLook({1, 1, 1, 1}, ButtonLook::Disabled), "its label");

    button.Interactable = true;
    // The button's own flag is true again, so the disabled look can come just from the group above
    // it.
    scene.ui.canvasObject.AddComponent<ui::CanvasGroup>().Interactable = false;
    ExpectColour(scene.Only("Button").Colour, ApplyButtonLook(normal, ButtonLook::Disabled), "group not interactable");
}

TEST(UiDrawCommands, ButtonLooksDarkenOrGreyOut) {
    const Color red{1.0f, 0.0f, 0.0f, 1.0f};
    const Color pressed = ApplyButtonLook(red, ButtonLook::Pressed);
    EXPECT_LT(pressed.r, red.r);
    // Pressing darkens the colour without making it see-through, unlike the disabled look, which
    // lowers alpha.
    EXPECT_EQ(pressed.a, 1.0f);
    EXPECT_GT(pressed.r, 0.5f) << "still recognisably red";

    const Color disabled = ApplyButtonLook(red, ButtonLook::Disabled);
    // Pure red has a gap of 1 between its largest channel and the others. Below 0.3 means that
    // most of the colour is gone.
    EXPECT_LT(disabled.r - std::max(disabled.g, disabled.b), 0.3f) << "mostly grey";
    EXPECT_LT(disabled.a, 1.0f) << "paler";
    ExpectColour(ApplyButtonLook(red, ButtonLook::Normal), red, "normal");
}

TEST(UiDrawCommands, TextsCarryTheirSizeInPixelsAndTheirAlignment) {
    const struct {
        ui::TextAlignment alignment;
        Vector2 expected;  // x from the left, y from the top
    } cases[] = {
        {ui::TextAlignment::TopLeft, {0.0f, 0.0f}},    {ui::TextAlignment::Top, {0.5f, 0.0f}},
        {ui::TextAlignment::Right, {1.0f, 0.5f}},      {ui::TextAlignment::Center, {0.5f, 0.5f}},
        {ui::TextAlignment::BottomLeft, {0.0f, 1.0f}}, {ui::TextAlignment::BottomRight, {1.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        DrawScene scene;
        ui::RectTransform& box = scene.ui.Box("Label", {100, 200, 600, 100});
        auto& text = box.Owner().AddComponent<ui::Text>();
        text.Content = "Score 10";
        text.FontSize = 48.0f;
        text.Alignment = c.alignment;
        const UiDrawCommand command = scene.Only("Label");
        EXPECT_EQ(command.Shape, UiShape::Text);
        EXPECT_EQ(command.Text, "Score 10");
        EXPECT_FLOAT_EQ(command.FontSize, 24.0f) << "half a pixel a unit";
        // The alignment arrives as the fraction of free space before the text, with y already
        // counted from the top, so the bottom alignments have y = 1.
        EXPECT_EQ(command.Alignment, c.expected) << static_cast<int>(c.alignment);
        // In units the box covers y 200..300, which is 100..150 screen pixels; its top edge is
        // therefore 960 - 150 = 810 in draw pixels.
        EXPECT_TRUE(ui::testing::RectNear(command.Bounds(), {50, 960 - 150, 300, 50}));
    }

    DrawScene scene;
    // Content is never set, and an empty text produces no command at all instead of an empty one.
    scene.ui.Box("Empty", {0, 0, 100, 100}).Owner().AddComponent<ui::Text>();
    EXPECT_TRUE(scene.Drawn().empty()) << "a text with nothing to say";
}

TEST(UiDrawCommands, ImagesWithSpritesNameTheirPictureAndKeepItsShape) {
    DrawScene scene;
    ui::RectTransform& box = scene.ui.Panel("Icon", {0, 0, 400, 200});
    auto& image = *box.Owner().GetComponent<ui::Image>();
    // A square picture in a box twice as wide as it is high, so keeping the aspect must change the
    // rectangle.
    image.Sprite = {"icons/coin", "/assets/sprites/icons/coin.png", 100, 100};
    image.PreserveAspect = true;

    const UiDrawCommand command = scene.Only("Icon");
    EXPECT_EQ(command.Shape, UiShape::Sprite);
    // The command carries the sprite's name and its path, both taken over unchanged.
    EXPECT_EQ(command.SpriteName, "icons/coin");
    EXPECT_EQ(command.SpritePath, "/assets/sprites/icons/coin.png");
    // The square picture in the middle of the 200 × 100 pixel rectangle.
    EXPECT_TRUE(ui::testing::RectNear(command.Bounds(), {50, 960 - 100, 100, 100}));
}

TEST(UiDrawCommands, AJoystickWithoutImagesIsDrawnAsDiscsWhereThePointerWentDown) {
    DrawScene scene;
    // Covers the lower half of the window, 540 × 480 pixels, so the touch at (100, 200) falls
    // inside.
    ui::RectTransform& zone = scene.ui.Panel("Zone", {0, 0, 1080, 960});
    zone.Owner().GetComponent<ui::Image>()->Color.a = 0.0f;  // catches the pointer, draws nothing
    // Made with Box, not Panel, so the stick's two parts have no image at first. That is the case
    // in which discs stand in for them.
    ui::RectTransform& background = scene.ui.Box("Background", {}, &zone.GetTransform());
    background.AnchorMin = background.AnchorMax = background.Pivot = {0.5f, 0.5f};
    background.SizeDelta = {300, 300};
    ui::RectTransform& handle = scene.ui.Box("Handle", {}, &background.GetTransform());
    handle.AnchorMin = handle.AnchorMax = handle.Pivot = {0.5f, 0.5f};
    handle.SizeDelta = {100, 100};
    auto& stick = zone.Owner().AddComponent<ui::FloatingJoystick>();
    stick.Background = &background;
    stick.Handle = &handle;
    scene.ui.engine.RunFrame();  // starts the stick, which hides until a finger goes down

    EXPECT_TRUE(scene.Drawn().empty());

    scene.ui.events.PointerDown(0, {100, 200});  // screen pixels
    // The frame hands the queued press to the stick, which then shows its parts and moves them
    // under the finger.
    scene.ui.engine.RunFrame();
    ASSERT_EQ(scene.Drawn(), (std::vector<std::string>{"Background", "Handle"}));
    const UiDrawCommand disc = scene.Only("Background");
    EXPECT_EQ(disc.Shape, UiShape::Disc);
    // 300 units = 150 pixels, centred under the finger (draw y = 960 - 200).
    EXPECT_TRUE(ui::testing::RectNear(disc.Bounds(), {100 - 75, 760 - 75, 150, 150}));
    EXPECT_LT(disc.Colour.a, 1.0f);

    // A stick whose parts have images draws those, not discs.
    background.Owner().AddComponent<ui::Image>().Color = {0, 0, 1, 1};
    // The pointer is still down, so the background is still shown and just its shape changes.
    EXPECT_EQ(scene.Only("Background").Shape, UiShape::Quad);
}

}  // namespace
}  // namespace engine::sdl
