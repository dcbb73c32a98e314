/*
 * Runs SafeScreenHelper components in a real engine world against a simulated screen. The tests
 * change the screen, run frames, then read the panel anchors, the event counts and the values
 * handed to the canvases. The helpers share static state, including a registry whose first helper
 * leads, so the fixture resets it around each test. The last tests cover the conversion between
 * pixels and canvas units and the registration of components.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/ComponentRegistry.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "progression/FPSCounterService.h"
#include "progression/SafeScreenHelper.h"
#include "progression/ScreenToUICoordinatesHelper.h"
#include "progression/UtilComponents.h"
#include "support/ConsoleCapture.h"
#include "util/Errors.h"

namespace progression {
namespace {

using engine::Vector2;
using engine::ui::Canvas;
using engine::ui::Rect;
using engine::ui::RectTransform;
using engine::ui::Screen;
using engine::ui::ScreenOrientation;

/// The real engine loop on its simulated clock with a screen of its own; the helpers' shared
/// state starts afresh and every subscription is removed afterwards.
class SafeScreenHelperTest : public ::testing::Test {
protected:
    SafeScreenHelperTest() { SafeScreenHelper::ResetSharedState(); }
    // The events are static and outlive the fixture, while the handlers capture this, so they are
    // removed first. The scenes are unloaded while the engine and the screen still exist, since
    // members are destroyed only after this body.
    ~SafeScreenHelperTest() override {
        SafeScreenHelper::OnOrientationChange().Unsubscribe(_orientationId);
        SafeScreenHelper::OnResolutionChange().Unsubscribe(_resolutionId);
        _engine.GetWorld().UnloadScenes();
        SafeScreenHelper::ResetSharedState();
    }

    /// A canvas object with a helper, and a content panel that the helper fits unless `withPanel`
    /// is false.
    struct FittedCanvas {
        // These pointers are borrowed from the world's objects and dangle once the object is
        // destroyed. The panel stays null when none was asked for.
        Canvas* canvas = nullptr;
        SafeScreenHelper* helper = nullptr;
        RectTransform* panel = nullptr;
    };
    // The canvas is added before the helper because the helper looks for one as it wakes; without
    // it the helper logs an error and stays out of the registry.
    FittedCanvas AddCanvas(const char* name, bool withPanel = true) {
        engine::GameObject& object = _engine.GetWorld().CreateObject(name);
        FittedCanvas made;
        made.canvas = &object.AddComponent<Canvas>();
        made.helper = &object.AddComponent<SafeScreenHelper>();
        if (withPanel) {
            engine::GameObject& panelObject = _engine.GetWorld().CreateObject("Panel", &object.GetTransform());
            made.panel = &panelObject.AddComponent<RectTransform>();
            // With no extra size the panel's size comes from its anchors alone, which the
            // SafeAreaSize check relies on.
            made.panel->SizeDelta = Vector2(0.0f);
            made.helper->SetSafeAreaTransform(made.panel);
        }
        return made;
    }

    // Call this before the frames whose events should count. The ids are kept for the destructor.
    void CountEvents() {
        _orientationId = SafeScreenHelper::OnOrientationChange().Subscribe([this] { ++_orientationChanges; });
        _resolutionId = SafeScreenHelper::OnResolutionChange().Subscribe([this] { ++_resolutionChanges; });
    }

    static void ExpectAnchors(const RectTransform& panel, Vector2 low, Vector2 high) {
        EXPECT_FLOAT_EQ(panel.AnchorMin.x, low.x);
        EXPECT_FLOAT_EQ(panel.AnchorMin.y, low.y);
        EXPECT_FLOAT_EQ(panel.AnchorMax.x, high.x);
        EXPECT_FLOAT_EQ(panel.AnchorMax.y, high.y);
    }

    // The order of these members matters: the screen is made before the scope and the engine that
    // depend on it, and destroyed after them.
    Screen _screen{1080, 1920};
    Screen::Scope _screenScope{_screen};
    engine::Engine _engine;
    int _orientationChanges = 0;
    int _resolutionChanges = 0;
    util::Event<>::SubscriptionId _orientationId = 0;
    util::Event<>::SubscriptionId _resolutionId = 0;
};

TEST_F(SafeScreenHelperTest, FitsEveryPanelToANotchedPhoneAndFollowsItsTurns) {
    _screen.SetHandheld(true);
    _screen.SetSafeArea({0, 60, 1080, 1780});  // a notch of 80 pixels at the top, a home bar of 60
    CountEvents();
    const FittedCanvas lobby = AddCanvas("Lobby");
    const FittedCanvas popups = AddCanvas("Popups");
    const FittedCanvas bare = AddCanvas("Overlay", false);
    _engine.RunFrame();

    // Anchors are fractions of the screen, measured from the bottom. The area starts at 60 and
    // ends at 60 + 1780 = 1840, which leaves the 80 pixels of the notch below 1920.
    const Vector2 portraitLow{0.0f, 60.0f / 1920}, portraitHigh{1.0f, 1840.0f / 1920};
    ExpectAnchors(*lobby.panel, portraitLow, portraitHigh);
    ExpectAnchors(*popups.panel, portraitLow, portraitHigh);
    EXPECT_EQ(SafeScreenHelper::SafeAreaSize(), Vector2(1080, 1780)) << "the first panel's size";
    EXPECT_EQ(_orientationChanges, 0);

    // Turned to landscape: the notch goes to the left, the home bar to the right.
    _screen.SetOrientation(ScreenOrientation::Landscape);
    // The extra frames show that the turn is reported once and not again on each frame.
    _engine.RunFrames(3);
    EXPECT_EQ(_orientationChanges, 1) << "once, by the first helper only";
    EXPECT_TRUE(SafeScreenHelper::isLandscape());
    // The screen is now 1920 wide: the 80 pixels of the notch come off the left and the 60 of the
    // home bar off the right, so the area ends at 1920 - 60 = 1860. The full height is free.
    const Vector2 landscapeLow{80.0f / 1920, 0.0f}, landscapeHigh{1860.0f / 1920, 1.0f};
    ExpectAnchors(*lobby.panel, landscapeLow, landscapeHigh);
    ExpectAnchors(*popups.panel, landscapeLow, landscapeHigh);

    _screen.SetOrientation(ScreenOrientation::Portrait);
    _engine.RunFrame();
    EXPECT_EQ(_orientationChanges, 2);
    EXPECT_FALSE(SafeScreenHelper::isLandscape());
    ExpectAnchors(*popups.panel, portraitLow, portraitHigh);

    // The notch moves to the bottom with the same size: the panels follow it.
    _screen.SetSafeArea({0, 0, 1080, 1780});
    // Both areas measure 1080 by 1780, so comparing sizes alone would miss this change; the
    // position has to count too.
    _engine.RunFrame();
    ExpectAnchors(*lobby.panel, {0.0f, 0.0f}, {1.0f, 1780.0f / 1920});
    EXPECT_EQ(_orientationChanges, 2);
    EXPECT_EQ(_resolutionChanges, 0) << "a phone reports turns, not resolutions";
    EXPECT_EQ(bare.canvas->ReferenceResolution, Vector2(1080, 1920));
}

TEST_F(SafeScreenHelperTest, ReportsEachResizeOfADesktopWindowOnce) {
    // Set before the helpers exist, so this is the size they start from.
    _screen.SetResolution(1280, 720);
    CountEvents();
    AddCanvas("Lobby");
    AddCanvas("Popups");
    _engine.RunFrames(2);
    EXPECT_EQ(_resolutionChanges, 0) << "the size at start is no change";

    _screen.SetResolution(1600, 900);
    _engine.RunFrames(2);
    EXPECT_EQ(_resolutionChanges, 1);
    EXPECT_TRUE(SafeScreenHelper::isLandscape());

    // This resize also turns the window from wide to tall, yet on a desktop it must count as a
    // resolution change only.
    _screen.SetResolution(720, 1280);
    _engine.RunFrames(3);
    EXPECT_EQ(_resolutionChanges, 2) << "one event for the resize, whatever the number of canvases";
    EXPECT_FALSE(SafeScreenHelper::isLandscape());
    EXPECT_EQ(_orientationChanges, 0) << "a window reports resolutions, not turns";
}

TEST_F(SafeScreenHelperTest, GivesEveryCanvasTheWantedResolutionAndCamera) {
    // Any component stands for a camera here.
    engine::Component& camera = _engine.GetWorld().CreateObject("Camera").AddComponent<RectTransform>();
    engine::Component& ownCamera = _engine.GetWorld().CreateObject("OwnCamera").AddComponent<RectTransform>();

    const FittedCanvas first = AddCanvas("First");
    const FittedCanvas second = AddCanvas("Second");
    // Assigned before SetAllCanvasCamera, which fills only the canvases that have no camera.
    second.canvas->WorldCamera = &ownCamera;
    EXPECT_EQ(SafeScreenHelper::Helpers(), (std::vector<SafeScreenHelper*>{first.helper, second.helper}));

    SafeScreenHelper::SetAllReferenceResolutions({720, 1280});
    SafeScreenHelper::SetAllCanvasCamera(&camera);
    EXPECT_EQ(first.canvas->ReferenceResolution, Vector2(720, 1280));
    EXPECT_EQ(second.canvas->ReferenceResolution, Vector2(720, 1280));
    EXPECT_EQ(first.canvas->WorldCamera, &camera);
    EXPECT_EQ(second.canvas->WorldCamera, &ownCamera) << "a canvas with a camera keeps it";

    engine::GameObject& later = _engine.GetWorld().CreateObject("Later");
    Canvas& laterCanvas = later.AddComponent<Canvas>();
    // A value nobody asks for, so finding 720 by 1280 below proves that the helper overwrote it.
    laterCanvas.ReferenceResolution = {1, 1};
    // No frame runs before the checks: the helper wakes inside AddComponent and applies the shared
    // resolution and camera there.
    later.AddComponent<SafeScreenHelper>();
    EXPECT_EQ(laterCanvas.ReferenceResolution, Vector2(720, 1280)) << "a later canvas gets them when it wakes";
    EXPECT_EQ(laterCanvas.WorldCamera, &camera);
    EXPECT_EQ(SafeScreenHelper::GetReferenceResolution(), Vector2(720, 1280));

    // Three helpers are registered by now, so two remain. The registry keeps the order of
    // creation, which makes the second helper the new front and the source of CanvasSize.
    _engine.GetWorld().DestroyImmediate(first.canvas->Owner());
    ASSERT_EQ(SafeScreenHelper::Helpers().size(), 2u);
    EXPECT_EQ(SafeScreenHelper::Helpers().front(), second.helper) << "the next helper leads";
    EXPECT_EQ(SafeScreenHelper::CanvasSize(), second.canvas->Size());
}

/// Stands for a camera.
struct TestCamera : engine::Component {};

TEST_F(SafeScreenHelperTest, ACameraThatIsDestroyedIsForgottenByTheHelpersAndTheirCanvases) {
    engine::World& world = _engine.GetWorld();
    const FittedCanvas kept = AddCanvas("Kept");
    // Keeps this canvas alive when the level is unloaded, so that it can be left holding a camera
    // that is gone.
    world.DontDestroyOnLoad(kept.canvas->Owner());
    engine::Scene& level = world.CreateScene("Level");
    // Created after the level scene, so the camera belongs to it and goes away with it.
    TestCamera& camera = world.CreateObject("Camera").AddComponent<TestCamera>();
    SafeScreenHelper::SetAllCanvasCamera(&camera);
    ASSERT_EQ(kept.canvas->WorldCamera, &camera);

    world.UnloadScene(level);
    EXPECT_EQ(kept.canvas->WorldCamera, nullptr) << "a canvas kept across loads lets go of it";
    world.CreateScene("Next");
    const FittedCanvas woken = AddCanvas("Woken");
    EXPECT_EQ(woken.canvas->WorldCamera, nullptr) << "a canvas that wakes afterwards is not given it";

    // A camera destroyed alone, its object staying.
    engine::GameObject& holder = world.CreateObject("Holder");
    TestCamera& alone = holder.AddComponent<TestCamera>();
    SafeScreenHelper::SetAllCanvasCamera(&alone);
    ASSERT_EQ(woken.canvas->WorldCamera, &alone);
    // ProcessDestroyed carries out the pending destruction at once, without running a frame.
    world.Destroy(alone);
    world.ProcessDestroyed();
    const FittedCanvas last = AddCanvas("Last");
    EXPECT_EQ(last.canvas->WorldCamera, nullptr);
    EXPECT_EQ(woken.canvas->WorldCamera, nullptr);
    EXPECT_EQ(kept.canvas->WorldCamera, nullptr);

    // A live camera is still handed out.
    TestCamera& live = world.CreateObject("Live").AddComponent<TestCamera>();
    // The canvases must have been cleared to null for this to work, because a canvas that still
    // holds a pointer is passed over.
    SafeScreenHelper::SetAllCanvasCamera(&live);
    EXPECT_EQ(last.canvas->WorldCamera, &live);
    EXPECT_EQ(AddCanvas("AfterLive").canvas->WorldCamera, &live);
}

TEST_F(SafeScreenHelperTest, NeedsACanvasOnItsObject) {
    EXPECT_THROW(SafeScreenHelper::CanvasSize(), util::InvalidOperationException) << "no helper yet";
    // The capture has to be in place before the helper is added, as the message is logged while
    // the helper wakes.
    testsupport::ConsoleCapture log;
    _engine.GetWorld().CreateObject("NoCanvas").AddComponent<SafeScreenHelper>();
    int reported = 0;
    for (const auto& line : log.lines) {
        // The comparison adds 1 for a matching line and 0 otherwise, so the total shows that the
        // message came exactly once.
        reported += line.message.find("The SafeScreenHelper on 'NoCanvas' needs a Canvas") != std::string::npos;
    }
    EXPECT_EQ(reported, 1);
    EXPECT_TRUE(SafeScreenHelper::Helpers().empty()) << "it does not join the registry";
    // A frame must also pass with the unregistered helper still on its object.
    _engine.RunFrame();

    AddCanvas("Bare", false);
    EXPECT_EQ(SafeScreenHelper::SafeAreaSize(), SafeScreenHelper::CanvasSize()) << "no panel: the whole canvas";
}

TEST_F(SafeScreenHelperTest, ConvertsBetweenScreenPixelsAndCanvasUnits) {
    _screen.SetResolution(540, 960);
    const FittedCanvas fitted = AddCanvas("Canvas", false);
    // A value of 1 scales the canvas by height alone. Here 960 / 1920 gives 0.5 pixels per unit,
    // so 540 units are 270 pixels.
    fitted.canvas->MatchWidthOrHeight = 1.0f;
    EXPECT_EQ(ScreenToUICoordinatesHelper::UIToScreenPosition(*fitted.canvas, {540, 960}), Vector2(270, 480));
    EXPECT_EQ(ScreenToUICoordinatesHelper::ScreenToUIPosition(*fitted.canvas, {270, 480}), Vector2(540, 960));

    _screen.SetResolution(1280, 720);  // a wide window: the canvas keeps its height of 1920 units
    // The scale is now 720 / 1920 = 0.375, which makes the canvas about 3413 units wide. The top
    // right pixel must land on the canvas's full size.
    const Vector2 size = fitted.canvas->Size();
    EXPECT_FLOAT_EQ(size.y, 1920.0f);
    const Vector2 corner = ScreenToUICoordinatesHelper::ScreenToUIPosition(*fitted.canvas, {1280, 720});
    EXPECT_FLOAT_EQ(corner.x, size.x);
    EXPECT_FLOAT_EQ(corner.y, size.y);
}

// The second call must be harmless, since the registry is global and other code in the same
// process may have registered the types already.
TEST(UtilComponents, RegistersTheHelperAndTheCounterForScenesOnce) {
    RegisterUtilComponents();
    RegisterUtilComponents();
    const engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    const engine::ComponentType* helper = registry.Find("SafeScreenHelper");
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->Type, std::type_index(typeid(SafeScreenHelper)));
    EXPECT_NE(helper->FindField("_safeAreaTransform"), nullptr);
    const engine::ComponentType* counter = registry.Find("FPSCounterService");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->Type, std::type_index(typeid(FPSCounterService)));
}

}  // namespace
}  // namespace progression
