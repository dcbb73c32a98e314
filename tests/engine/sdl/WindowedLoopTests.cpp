/*
 * Drives a windowed loop around a real engine and a hidden window, with input made up as SDL
 * events. The fixture builds the window, then the loop on it, then a small UI, and runs one frame
 * before the test body starts. A test then pushes events into SDL's queue, runs a frame and looks
 * at the far end: clicks counted, the joystick's direction, pause notifications, a saved file or
 * the request to quit. Screen positions have y up and window points have y down, so click
 * positions are converted before they are pushed. The naming of screenshots is tested apart,
 * without a window.
 */
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/sdl/Window.h"
#include "engine/sdl/Gui.h"
#include "engine/sdl/WindowedLoop.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace engine::sdl {
namespace {

/// Records the pause notifications the application's components get.
class PauseProbe : public Component {
public:
    // Holds one entry for each notification, in order, so a repeated one shows up as well as a
    // wrong one.
    std::vector<bool> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused); }
};

/// A hidden 540 × 960 window around an engine on the simulated clock whose world has a canvas
/// with a button (bottom-left quarter of the screen) and a joystick zone (the top half).
class WindowedLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        try {
            window.emplace(WindowOptions{.Hidden = true, .VSync = false});
        } catch (const NoDisplayError& error) {
            // A skip in SetUp keeps the test body from running. TearDown still runs, and resetting
            // the empty optionals does nothing.
            GTEST_SKIP() << error.what();
        }
        loop.emplace(*window, engine);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // what the window said when it opened

        GameObject& canvasObject = engine.GetWorld().CreateObject("Canvas");
        canvasObject.AddComponent<ui::Canvas>();
        // On a 540 × 960 screen this covers x from 0 to 270 and y from 0 to 240. The click test
        // aims at (135, 120), inside it, and at (405, 120), beside it.
        ui::RectTransform& buttonRect = Child(canvasObject, "Button", {0.0f, 0.0f}, {0.5f, 0.25f});
        button = &buttonRect.Owner().AddComponent<ui::Button>();
        button->OnClick().Subscribe([this] { ++clicks; });

        ui::RectTransform& zone = Child(canvasObject, "Zone", {0.0f, 0.5f}, {1.0f, 1.0f});
        ui::RectTransform& background = Child(zone.Owner(), "Background", {0.5f, 0.5f}, {0.5f, 0.5f});
        // `Child` sets SizeDelta to zero, which suits a rectangle stretched between its anchors.
        // Here both anchors are the same point, so the size has to be set afterwards or the
        // rectangle would have no area.
        background.SizeDelta = {200, 200};
        ui::RectTransform& handle = Child(background.Owner(), "Handle", {0.5f, 0.5f}, {0.5f, 0.5f});
        handle.SizeDelta = {80, 80};
        stick = &zone.Owner().AddComponent<ui::FloatingJoystick>();
        stick->Background = &background;
        stick->Handle = &handle;
        pauses = &engine.GetWorld().CreateObject("Pauses").AddComponent<PauseProbe>();
        loop->RunFrame();
    }

    void TearDown() override {
        // The loop was built on the window, so it has to go first.
        loop.reset();
        window.reset();
    }

    /// A child of `parent` stretched between the anchors, with an image that catches pointers.
    ui::RectTransform& Child(GameObject& parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax) {
        GameObject& object = engine.GetWorld().CreateObject(name, &parent.GetTransform());
        auto& rect = object.AddComponent<ui::RectTransform>();
        rect.AnchorMin = anchorMin;
        rect.AnchorMax = anchorMax;
        rect.SizeDelta = Vector2(0.0f);
        object.AddComponent<ui::Image>();
        return rect;
    }

    /// The window point over screen pixel `screen` (the inverse of `ui::WindowToScreen`).
    Vector2 WindowPoint(const Vector2& screen) const {
        const ui::WindowMetrics metrics = window->Metrics();
        // Flips y against the drawable's height, then turns pixels into points. At 2 pixels per
        // point and a height of 1920, screen pixel (270, 240) becomes (270, 1680) / 2 = (135,
        // 840).
        return Vector2(screen.x, metrics.Pixels.y - screen.y) / metrics.PixelsPerPoint();
    }

    // SDL_PushEvent returns 1 only when the event was queued; 0 means that a filter dropped it,
    // and a negative value is an error. A failed assertion leaves this helper but not the test
    // that called it.
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    void PushMouse(Uint32 type, const Vector2& point) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(window->Native());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        // The casts drop the fraction, which shifts the point by less than one unit. Tests should
        // therefore aim well away from the edges of what they hit or miss.
        event.button.x = static_cast<Sint32>(point.x);
        event.button.y = static_cast<Sint32>(point.y);
        Push(event);
    }

    void PushKey(Uint32 type, SDL_Scancode code) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SDL_GetWindowID(window->Native());
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        // Fills in the key code of the current layout beside the physical key, so the event is
        // consistent whichever of the two a receiver reads.
        event.key.keysym.sym = SDL_GetKeyFromScancode(code);
        Push(event);
    }

    void PushWindowEvent(SDL_WindowEventID what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(window->Native());
        event.window.event = what;
        Push(event);
    }

    // The order of these members matters: they are destroyed in reverse, so the engine outlives
    // both the loop and the window.
    Engine engine;
    std::optional<Window> window;
    std::optional<WindowedLoop> loop;
    ui::Button* button = nullptr;
    ui::FloatingJoystick* stick = nullptr;
    PauseProbe* pauses = nullptr;
    int clicks = 0;
};

TEST_F(WindowedLoopTest, TheScreenHasTheDrawablesSize) {
    const Vector2 pixels = window->Metrics().Pixels;
    EXPECT_EQ(loop->Screen().Width(), static_cast<int>(pixels.x));
    EXPECT_EQ(loop->Screen().Height(), static_cast<int>(pixels.y));
    // Compares addresses, so the current screen has to be the loop's own object and not an equal
    // copy.
    EXPECT_EQ(&ui::Screen::Current(), &loop->Screen()) << "installed for the UI's layout";
}

TEST_F(WindowedLoopTest, TheScreenFollowsTheWindowsSize) {
    SDL_SetWindowSize(window->Native(), 300, 400);
    // The X server answers the resize asynchronously.
    for (int tries = 0; tries < 1000 && window->Metrics().Points != Vector2(300, 400); ++tries) {
        // Pumping lets SDL take in the server's answer but leaves the events in the queue, where
        // the next RunFrame can still find them.
        SDL_PumpEvents();
        SDL_Delay(1);
    }
    ASSERT_EQ(window->Metrics().Points, Vector2(300, 400)) << "the window did not take the new size";
    loop->RunFrame();
    const Vector2 pixels = window->Metrics().Pixels;
    EXPECT_EQ(loop->Screen().Size(), pixels);
    EXPECT_NE(loop->Screen().Size(), Vector2(540, 960));
}

TEST_F(WindowedLoopTest, AClickPushedIntoSdlsQueueReachesTheButtonsListener) {
    const Vector2 onButton = WindowPoint(loop->Screen().Size() * Vector2(0.25f, 0.125f));
    PushMouse(SDL_MOUSEBUTTONDOWN, onButton);
    // Press and release go into the queue together, so a single frame has to handle both, in this
    // order.
    PushMouse(SDL_MOUSEBUTTONUP, onButton);
    loop->RunFrame();
    EXPECT_EQ(clicks, 1);

    const Vector2 besideIt = WindowPoint(loop->Screen().Size() * Vector2(0.75f, 0.125f));
    PushMouse(SDL_MOUSEBUTTONDOWN, besideIt);
    PushMouse(SDL_MOUSEBUTTONUP, besideIt);
    loop->RunFrame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowedLoopTest, TheDKeyMovesTheJoystickRightUntilItIsReleased) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_D);
    loop->RunFrame();
    EXPECT_GT(stick->Horizontal(), 0.9f);
    EXPECT_EQ(stick->Vertical(), 0.0f);

    PushKey(SDL_KEYUP, SDL_SCANCODE_D);
    loop->RunFrame();
    EXPECT_EQ(stick->Direction(), Vector2(0.0f));
    // A release has to withdraw the key's direct value altogether, not merely set it to zero.
    EXPECT_FALSE(stick->HasDirectValue());
}

TEST_F(WindowedLoopTest, KeysTypedIntoTheConsoleDoNotSteer) {
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_GRAVE);
    PushKey(SDL_KEYUP, SDL_SCANCODE_GRAVE);
    loop->RunFrame();
    // Asserted because the D key would steer with the console closed, and the check below would
    // then fail for a misleading reason.
    ASSERT_TRUE(loop->Gui().ConsoleOpen());
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_D);
    loop->RunFrame();
    EXPECT_EQ(stick->Direction(), Vector2(0.0f));
}

TEST_F(WindowedLoopTest, LosingTheFocusPausesAndGettingItBackResumes) {
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    loop->RunFrame();
    EXPECT_EQ(pauses->seen, std::vector<bool>{true});
    EXPECT_TRUE(loop->Input().Paused());

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    loop->RunFrame();
    EXPECT_EQ(pauses->seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(loop->Input().Paused());
}

TEST_F(WindowedLoopTest, F12SavesADatedScreenshotInTheFolderAndClosingAsksToQuit) {
    testsupport::TempFolder folder("ovandrel-loop");
    // The "data" subfolder does not exist yet, so saving the screenshot has to create it.
    loop->SetScreenshotFolder(folder.Path() / "data");
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_F12);
    loop->RunFrame();
    // The name is worked out after the frame, so it matches only if the engine's clock still reads
    // the same second as when the picture was saved.
    const std::filesystem::path expected =
        WindowedLoop::ScreenshotFile(folder.Path() / "data", engine.Frames().CurrentClock().Now());
    EXPECT_TRUE(std::filesystem::is_regular_file(expected)) << expected;
    EXPECT_GT(std::filesystem::file_size(expected), 0u);

    // A folder that cannot be made (under a file) is reported on the console; the game goes on.
    {
        testsupport::ConsoleCapture console;
        std::ofstream(folder.Path() / "file") << "not a folder";
        loop->SetScreenshotFolder(folder.Path() / "file" / "data");
        // F12 is still down from the first screenshot; releasing it makes the next event a new
        // press.
        PushKey(SDL_KEYUP, SDL_SCANCODE_F12);
        PushKey(SDL_KEYDOWN, SDL_SCANCODE_F12);
        loop->RunFrame();
        const auto errors = console.Of(LogType::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_THAT(errors[0], ::testing::StartsWith("Could not save the screenshot: "));
    }
    loop->RunFrame();

    EXPECT_FALSE(loop->QuitRequested());
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    loop->RunFrame();
    EXPECT_TRUE(loop->QuitRequested());
}

TEST(WindowedLoopFiles, AScreenshotIsNamedAfterTheLocalDateAndTime) {
    using namespace std::chrono;
    // Each case pairs a UTC time and an offset in minutes with a name. 09:05:02 at +60 becomes
    // 10:05:02, 999 ms are cut off and not rounded up into the next year, and 01:00 on 1 January
    // at -120 falls back to 23:00 on 31 December.
    const struct {
        LocalDateTime now;
        const char* name;
    } cases[] = {
        {{sys_days{2026y / March / 7} + 9h + 5min + 2s, minutes(60)}, "screenshot-20260307-100502.png"},
        {{sys_days{2026y / December / 31} + 23h + 59min + 59s + milliseconds(999), minutes(0)},
         "screenshot-20261231-235959.png"},
        {{sys_days{2027y / January / 1} + 1h, minutes(-120)}, "screenshot-20261231-230000.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WindowedLoop::ScreenshotFile("/data", c.now), std::filesystem::path("/data") / c.name);
    }
}

}  // namespace
}  // namespace engine::sdl
