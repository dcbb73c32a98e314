/*
 * Checks that UI built from scene files behaves like UI built in code. The first test loads a
 * whole game screen from JSON, runs frames and drives it with pointer events, from layout and text
 * to clicks, a joystick and an input shield. The others check that bad enum names are reported and
 * that a scene change asked for in a click waits until the click's listeners are done. The
 * component types have to be registered before a file naming them is loaded.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/InputBlocker.h"
#include "engine/ui/SafeAreaFitter.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "support/TempFolder.h"

namespace engine::ui::testing {
namespace {

TEST(UiSceneFiles, AGameScreenLoadsFromAFileAndWorks) {
    // The registry is global and outlives a test, so tests that need it register for themselves,
    // and repeating the call in one process has to be harmless.
    RegisterUiComponents();
    RegisterUiComponents();  // a second call changes nothing
    ASSERT_NE(ComponentRegistry::Global().Find("FloatingJoystick"), nullptr);

    Screen screen(720, 1280);
    screen.SetSafeArea({0, 40, 720, 1200});
    // Makes this screen the current one. The scale and positions expected below follow from its
    // 720 x 1280 pixels.
    Screen::Scope scope(screen);
    Engine engine;
    UiEventSystem events(engine);
    // The joystick names its background and handle by id, and those objects appear further down in
    // the text than the fields that refer to them. The shield starts inactive so that the first
    // taps can reach the pause button.
    const auto roots = SceneLoader(engine.GetWorld()).LoadObjects(Json::parse(R"({"objects": [
      {"id": "hud", "name": "Hud", "components": [
         {"type": "Canvas", "fields": {"ReferenceResolution": [1080, 1920], "ScaleMode": "ScaleWithScreenSize",
                                       "MatchWidthOrHeight": 1.0, "SortOrder": 2}},
         {"type": "CanvasGroup", "fields": {"Alpha": 0.5, "Interactable": true, "BlocksRaycasts": true}}],
       "children": [
         {"id": "zone", "name": "Zone", "components": [
            {"type": "RectTransform", "fields": {"AnchorMin": [0, 0], "AnchorMax": [1, 0.5], "Pivot": [0.5, 0.5],
                                                 "AnchoredPosition": [0, 0], "SizeDelta": [0, 0]}},
            {"type": "Image", "fields": {"Color": [1, 1, 1, 0], "RaycastTarget": true, "PreserveAspect": false}},
            {"type": "FloatingJoystick", "fields": {"Background": "base", "Handle": "knob", "Radius": 120,
                                                    "DeadZone": 0.0, "Axes": "Both", "Snap": "Both",
                                                    "Release": "ReturnToRest"}}],
          "children": [
            {"id": "base", "name": "Base", "components": [{"type": "RectTransform", "fields": {"SizeDelta": [300, 300]}}],
             "children": [{"id": "knob", "name": "Knob", "components": [{"type": "RectTransform"}]}]}]},
         {"id": "safe", "name": "Safe", "components": [{"type": "RectTransform"}, {"type": "SafeAreaFitter"}],
          "children": [
            {"id": "pause", "name": "Pause", "components": [
               {"type": "RectTransform", "fields": {"AnchorMin": [1, 1], "AnchorMax": [1, 1], "Pivot": [1, 1],
                                                    "SizeDelta": [150, 150]}},
               {"type": "Image", "fields": {"Color": "#ff8800"}},
               {"type": "Button", "fields": {"Interactable": true}}],
             "children": [{"id": "label", "name": "Label", "components": [
               {"type": "RectTransform"},
               {"type": "Text", "fields": {"Text": "II", "FontSize": 48, "Alignment": "TopLeft",
                                           "Color": [0, 0, 0], "RaycastTarget": false}}]}]}]},
         {"id": "shield", "name": "Shield", "active": false, "components": [
            {"type": "InputBlocker", "fields": {"Color": [0, 0, 0, 0.6]}}]}]}]})"),
                                                                     "scenes/Hud");
    ASSERT_EQ(roots.size(), 1u);
    GameObject& hud = *roots[0];
    engine.RunFrame();

    auto& canvas = *hud.GetComponent<Canvas>();
    EXPECT_EQ(canvas.SortOrder, 2);
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 1280.0f / 1920);
    const Transform& safe = *hud.GetTransform().Find("Safe");
    GameObject& pause = hud.GetTransform().Find("Safe/Pause")->Owner();
    const float scale = canvas.ScaleFactor();
    // The safe area ends at (720, 40 + 1200), and 150 units at a scale of 1280 / 1920 are 100
    // pixels, so the button starts at (620, 1140).
    EXPECT_TRUE(RectNear(pause.GetComponent<RectTransform>()->ScreenRect(), {620, 1140, 100, 100}, 0.01f))
        << "in the safe area's top-right corner";
    EXPECT_TRUE(RectNear(safe.Owner().GetComponent<RectTransform>()->ScreenRect(), {0, 40, 720, 1200}, 0.01f));
    const auto& label = *hud.GetTransform().Find("Safe/Pause/Label")->Owner().GetComponent<Text>();
    EXPECT_EQ(label.Content, "II");
    EXPECT_EQ(label.Alignment, TextAlignment::TopLeft);
    EXPECT_FALSE(label.RaycastTarget);
    EXPECT_FLOAT_EQ(pause.GetComponent<Image>()->DrawnColor().a, 0.5f) << "the canvas group halves it";

    int pauses = 0;
    pause.GetComponent<Button>()->OnClick().Subscribe([&] { ++pauses; });
    // The middle of the pause button. Down and up with the same pointer id make one click.
    events.PointerDown(1, {670, 1190});
    events.PointerUp(1, {670, 1190});
    engine.RunFrame();
    EXPECT_EQ(pauses, 1);

    auto& stick = *hud.GetTransform().Find("Zone")->Owner().GetComponent<FloatingJoystick>();
    EXPECT_EQ(stick.Snap, JoystickSnap::Both);
    // Zone fills the lower half of the screen, up to y 640. Its image has an alpha of 0 but still
    // takes the press, because it is a raycast target.
    events.PointerDown(2, {300, 300});
    // The drag is 100 canvas units left and 100 up, turned into pixels by the scale. Snapping on
    // both axes makes the direction exactly (-1, 1), where a plain unit vector would be about
    // (-0.71, 0.71).
    events.PointerMove(2, {300 - 100 * scale, 300 + 100 * scale});
    engine.RunFrame();
    EXPECT_EQ(stick.Direction(), Vector2(-1, 1));

    // The shield, once shown, covers the whole screen and takes the pause button's taps.
    hud.GetTransform().Find("Shield")->Owner().SetActive(true);
    // Lifts the joystick's finger before the pause button is tapped again, so no press is left
    // over from the earlier steps.
    events.PointerUp(2, {300, 300});
    events.PointerDown(1, {670, 1190});
    events.PointerUp(1, {670, 1190});
    engine.RunFrame();
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(events.Raycast({670, 1190})->Owner().Name(), "Shield");
    EXPECT_FLOAT_EQ(hud.GetTransform().Find("Shield")->Owner().GetComponent<InputBlocker>()->Color.a, 0.6f);
}

// Both files name registered component types, so what fails is the enum value. An unknown name
// stops the load with an exception and does not fall back to a default.
TEST(UiSceneFiles, BadValuesAreReported) {
    RegisterUiComponents();
    Engine engine;
    EXPECT_THROW(SceneLoader(engine.GetWorld())
                     .LoadObjects(Json::parse(R"({"objects": [{"name": "C", "components": [
                         {"type": "Canvas", "fields": {"ScaleMode": "Stretch"}}]}]})"),
                                  "scenes/Bad"),
                 SceneLoadException);
    EXPECT_THROW(SceneLoader(engine.GetWorld())
                     .LoadObjects(Json::parse(R"({"objects": [{"name": "C", "components": [
                         {"type": "Text", "fields": {"Alignment": "Middle"}}]}]})"),
                                  "scenes/Bad"),
                 SceneLoadException);
}

/// Notes when its object goes away.
struct DestroyProbe : Component {
    // Null until a test sets it, and OnDestroy then has nothing to report to.
    bool* destroyed = nullptr;
    void OnDestroy() override {
        if (destroyed) *destroyed = true;
    }
};

// A listener may ask for another scene while its own button is still handling the click. The load
// has to wait, or the code after LoadScene and the listeners that follow would run on destroyed
// objects. It takes place by the time Press returns, or, inside a frame, by the time RunFrame
// does.
TEST(UiSceneFiles, AClickThatChangesTheSceneReturnsToItsScreenBeforeTheLoad) {
    RegisterUiComponents();
    testsupport::TempFolder folder("ovandrel-ui-scenes");
    folder.Write("scenes/Menu.json", R"({"objects": [{"name": "Screen", "components": [{"type": "Button"}]}]})");
    folder.Write("scenes/Level.json", R"({"objects": [{"name": "Track"}]})");
    Resources resources(folder.Path());
    Resources::Scope scope(resources);

    // Pressed from outside any frame (a test, a tool) and from a step inside a frame.
    for (const bool inFrame : {false, true}) {
        SCOPED_TRACE(inFrame ? "inside a frame" : "outside a frame");
        Engine engine;
        engine.Scenes().LoadScene("Menu");
        auto* button = engine.GetWorld().FindObjectsOfType<Button>().front();
        bool destroyed = false;
        button->Owner().AddComponent<DestroyProbe>().destroyed = &destroyed;
        std::vector<std::string> afterLoad;
        // The flag is tested before the button is touched, so if the load came too early the test
        // would record that and not read a destroyed object.
        button->OnClick().Subscribe([&, button] {
            engine.Scenes().LoadScene("Level");
            // What a screen does after raising its event: it hides itself.
            afterLoad.push_back(destroyed ? "screen gone" : button->Owner().Name() + " still there");
        });
        button->OnClick().Subscribe([&] { afterLoad.push_back(destroyed ? "screen gone" : "next listener runs"); });

        if (inFrame) {
            // Presses once from within Update. The exchange clears the pointer before Press runs,
            // so a later Update neither presses again nor uses a button that went away with its
            // scene.
            struct Presser : Component {
                Button* button = nullptr;
                void Update() override {
                    if (button) std::exchange(button, nullptr)->Press();
                }
            };
            engine.GetWorld().CreateObject("Presser").AddComponent<Presser>().button = button;
            engine.RunFrame();
        } else {
            button->Press();
        }
        // The list also fixes the order: listeners run in the order they subscribed.
        EXPECT_EQ(afterLoad, (std::vector<std::string>{"Screen still there", "next listener runs"}));
        EXPECT_TRUE(destroyed) << "the load came once the listeners returned";
        EXPECT_EQ(engine.Scenes().ActiveSceneName(), "Level");
        // The new scene replaces the old one and is not added beside it. The assertion stops the
        // test here on a wrong count, because the next line reads the first entry.
        ASSERT_EQ(engine.GetWorld().LoadedScenes().size(), 1u);
        EXPECT_EQ(engine.GetWorld().LoadedScenes()[0]->RootObjects()[0]->Name(), "Track");
    }
}

}  // namespace
}  // namespace engine::ui::testing
