/*
 * Feeds made-up SDL events through a WindowInput and checks what reaches the UI, the joystick and
 * the pause state. The static helpers build events, Push puts them in SDL's real queue, and Frame
 * has the input poll that queue before the engine runs a frame, so a test sees the effect of its
 * events after one call. The queue and the PointerProbe log outlive a single test, which is why
 * SetUp and TearDown empty them. SDL gives window points with y down, while the UI works in screen
 * pixels with y up.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/sdl/WindowInput.h"
#include "engine/ui/Button.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/UiTestSupport.h"

namespace engine::sdl {
namespace {

using ui::testing::PointerProbe;
using Log = std::vector<std::string>;

/// Records the pause notifications the application's components get.
class PauseProbe : public Component {
public:
    // Kept in order, so a test can tell one pause from a pause, a resume and another pause.
    std::vector<bool> seen;
    void OnApplicationPause(bool paused) override { seen.push_back(paused); }
};

/// SDL's event queue (no window needed), a 540 × 960 screen with a UI of one canvas (a canvas
/// unit is half a pixel), a button, a logging panel, a joystick zone and a window input on the engine.
class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping leaves the body out, but GoogleTest still calls TearDown, which is why the flag
        // is set after this line.
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) GTEST_SKIP() << "no SDL event queue: " << SDL_GetError();
        eventsStarted = true;
        // The queue belongs to the whole process, so events left there by SDL or an earlier test
        // would be polled by this one.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

        // The button: canvas units (100, 1600)-(300, 1700), pixels (50, 800)-(150, 850).
        ui::RectTransform& panel = ui.Panel("Button", {100, 1600, 200, 100});
        button = &panel.Owner().AddComponent<ui::Button>();
        button->OnClick().Subscribe([this] { ++clicks; });
        // A panel that logs its pointer events: pixels (300, 800)-(400, 850).
        ui.Panel("Probe", {600, 1600, 200, 100}).Owner().AddComponent<PointerProbe>();

        // Takes up the lower 480 pixels of the screen. The button and the probe start at 800, so
        // clicks on them do not touch the stick.
        ui::RectTransform& zone = ui.Panel("Zone", {0, 0, 1080, 960});
        ui::RectTransform& background = ui.Box("Background", {}, &zone.GetTransform());
        background.AnchorMin = background.AnchorMax = background.Pivot = {0.5f, 0.5f};
        background.SizeDelta = {300, 300};
        ui::RectTransform& handle = ui.Box("Handle", {}, &background.GetTransform());
        handle.AnchorMin = handle.AnchorMax = handle.Pivot = {0.5f, 0.5f};
        handle.SizeDelta = {120, 120};
        stick = &zone.Owner().AddComponent<ui::FloatingJoystick>();
        stick->Background = &background;
        stick->Handle = &handle;
        stick->DeadZone = 0.1f;

        pauses = &ui.engine.GetWorld().CreateObject("Pauses").AddComponent<PauseProbe>();
        // Made last, when the engine, the event system and the components it works with exist.
        input.emplace(ui.engine, ui.events);
        // Lets the components start and settle, so that the first frame of a test already handles
        // input.
        ui.engine.RunFrame();
        // The log is static and shared by all probes, so entries from earlier tests must go.
        PointerProbe::Log().clear();
    }

    void TearDown() override {
        // The input goes before the event subsystem is shut down and before the engine and event
        // system it was given are destroyed.
        input.reset();
        if (eventsStarted) {
            SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
            SDL_QuitSubSystem(SDL_INIT_EVENTS);
        }
    }

    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on an error, so anything but 1 fails. A fatal failure here ends this helper, not the
    // test that called it.
    static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    // `x` and `y` are window points with y down. `which` names the mouse; SDL_TOUCH_MOUSEID marks
    // an event that SDL derived from a touch.
    static SDL_Event MouseButton(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.which = which;
        event.button.x = x;
        event.button.y = y;
        return event;
    }

    // SDL gives finger positions as fractions from 0 to 1 of the window, not as points.
    static SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event event{};
        event.type = type;
        event.tfinger.fingerId = finger;
        event.tfinger.x = x;
        event.tfinger.y = y;
        return event;
    }

    // Sets the physical key and the matching symbol, so the event is consistent whichever of them
    // is read. The repeat count stays 0, so every key-down is a fresh press.
    static SDL_Event Key(Uint32 type, SDL_Scancode code) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        event.key.keysym.sym = SDL_GetKeyFromScancode(code);
        return event;
    }

    static SDL_Event Window(SDL_WindowEventID what) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        return event;
    }

    /// The queue's events handled (those `consumer` takes do not reach the game), then a frame.
    void Frame(const std::function<bool(const SDL_Event&)>& consumer = {}) {
        // Polling comes first, so the frame that follows already works with the new input.
        // `metrics` is read at each call, and a test may change it between frames.
        input->Poll(metrics, consumer);
        ui.engine.RunFrame();
    }

    // Tells TearDown whether there is an event subsystem to shut down.
    bool eventsStarted = false;
    ui::testing::UiScene ui{540, 960};
    // Points first, then pixels: one pixel per point unless a test changes it.
    ui::WindowMetrics metrics{{540.0f, 960.0f}, {540.0f, 960.0f}};
    ui::Button* button = nullptr;
    ui::FloatingJoystick* stick = nullptr;
    PauseProbe* pauses = nullptr;
    // Optional because it is created in SetUp, once the scene is ready, and destroyed early in
    // TearDown.
    std::optional<WindowInput> input;
    int clicks = 0;
};

TEST_F(WindowInputTest, AMouseClickAtTheButtonsWindowPointReachesItsListener) {
    // Window points are y-down; on a high-DPI window one point is two pixels.
    const struct {
        const char* what;
        ui::WindowMetrics metrics;
        int x, y;  // window points
        int clicks;
    } cases[] = {
        {"on the button", {{540, 960}, {540, 960}}, 100, 960 - 825, 1},
        {"on the button, two pixels a point", {{270, 480}, {540, 960}}, 50, 480 - 412, 1},
        {"at the button's screen y read as window y", {{540, 960}, {540, 960}}, 100, 825, 0},
        {"beside the button", {{540, 960}, {540, 960}}, 160, 960 - 825, 0},
    };
    // The button covers screen x 50..150 and y 800..850. Window y 135 is 960 - 135 = 825 and hits
    // it. With two pixels a point, (50, 68) becomes (100, 136) from the top, so y is 824 and hits
    // as well. Window y 825 would be 135 on the screen, far below the button, and x = 160 is just
    // past its right edge.
    for (const auto& c : cases) {
        clicks = 0;
        metrics = c.metrics;
        // Press and release arrive in the same poll and must still make a click.
        Push(MouseButton(SDL_MOUSEBUTTONDOWN, c.x, c.y));
        Push(MouseButton(SDL_MOUSEBUTTONUP, c.x, c.y));
        Frame();
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
}

TEST_F(WindowInputTest, FingersGetTheirOwnPointersAndTouchMadeMouseEventsAreDropped) {
    // Finger positions are fractions of the window: (350, 135) of 540 × 960 points is the probe.
    const float x = 350.0f / 540.0f;
    // 135 points from the top is screen y 825, in the middle of the probe's 800..850.
    const float y = 135.0f / 960.0f;
    // The first finger down gets pointer 1 and the second pointer 2, whatever ids SDL gives them;
    // pointer 0 is the mouse.
    Push(Finger(SDL_FINGERDOWN, 77, x, y));
    Push(MouseButton(SDL_MOUSEBUTTONDOWN, 350, 135, SDL_TOUCH_MOUSEID));  // what SDL makes of the touch
    Push(Finger(SDL_FINGERDOWN, 91, x, y));
    Push(Finger(SDL_FINGERUP, 77, x, y));
    Push(MouseButton(SDL_MOUSEBUTTONUP, 350, 135, SDL_TOUCH_MOUSEID));
    Push(Finger(SDL_FINGERUP, 91, x, y));
    Push(Finger(SDL_FINGERUP, 55, x, y));  // never went down: ignored
    Push(MouseButton(SDL_MOUSEBUTTONDOWN, 350, 135));
    Push(MouseButton(SDL_MOUSEBUTTONUP, 350, 135));
    Frame();
    // The two touch-made mouse events would have appeared as extra #0 entries among the fingers'
    // events. The #0 entries here come from the real mouse pushed last.
    EXPECT_EQ(PointerProbe::Log(), (Log{"Probe.Down#1", "Probe.Down#2", "Probe.Up#1", "Probe.Click#1", "Probe.Up#2",
                                        "Probe.Click#2", "Probe.Down#0", "Probe.Up#0", "Probe.Click#0"}));

    // A finger that went up frees its id for the next one.
    PointerProbe::Log().clear();
    // A new SDL finger id gets pointer 1 again, so numbers are reused instead of growing with each
    // touch.
    Push(Finger(SDL_FINGERDOWN, 12, x, y));
    Push(Finger(SDL_FINGERUP, 12, x, y));
    Frame();
    EXPECT_EQ(PointerProbe::Log(), (Log{"Probe.Down#1", "Probe.Up#1", "Probe.Click#1"}));
}

TEST_F(WindowInputTest, HeldKeysSteerTheJoystickAndReleasingThemLetsGo) {
    // One divided by the square root of 2: two keys together give a direction of length 1, so
    // moving diagonally is not faster.
    const float diagonal = 0.70710678f;
    const struct {
        const char* what;
        std::vector<SDL_Scancode> keys;
        Vector2 direction;
    } cases[] = {
        {"D", {SDL_SCANCODE_D}, {1, 0}},
        {"right arrow", {SDL_SCANCODE_RIGHT}, {1, 0}},
        {"A", {SDL_SCANCODE_A}, {-1, 0}},
        {"W", {SDL_SCANCODE_W}, {0, 1}},
        {"down arrow", {SDL_SCANCODE_DOWN}, {0, -1}},
        {"W and D", {SDL_SCANCODE_W, SDL_SCANCODE_D}, {diagonal, diagonal}},
        {"S and left arrow", {SDL_SCANCODE_S, SDL_SCANCODE_LEFT}, {-diagonal, -diagonal}},
        {"A and D cancel", {SDL_SCANCODE_A, SDL_SCANCODE_D}, {0, 0}},
    };
    for (const auto& c : cases) {
        for (SDL_Scancode key : c.keys) Push(Key(SDL_KEYDOWN, key));
        Frame();
        // Holds for "A and D cancel" too: the keys still have hold of the stick although its
        // direction is zero.
        EXPECT_TRUE(stick->HasDirectValue()) << c.what;
        EXPECT_NEAR(stick->Horizontal(), c.direction.x, 1e-4f) << c.what;
        EXPECT_NEAR(stick->Vertical(), c.direction.y, 1e-4f) << c.what;

        // Releasing every key of the case also gives the next case a clean start.
        for (SDL_Scancode key : c.keys) Push(Key(SDL_KEYUP, key));
        Frame();
        EXPECT_FALSE(stick->HasDirectValue()) << c.what << ": released";
        EXPECT_EQ(stick->Direction(), Vector2(0.0f)) << c.what << ": released";
    }

    // Letting go of one of two keys keeps the other's value.
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_W));
    // All three events fall in one poll, so what counts is the set of keys held at its end. With
    // just D left, the direction is (1, 0) at full length, not the 0.707 of the diagonal.
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_D));
    Push(Key(SDL_KEYUP, SDL_SCANCODE_W));
    Frame();
    EXPECT_NEAR(stick->Horizontal(), 1.0f, 1e-4f);
    EXPECT_NEAR(stick->Vertical(), 0.0f, 1e-4f);
}

TEST_F(WindowInputTest, KeysSteerOnlyTheActiveJoystick) {
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_D));
    Frame();
    ASSERT_TRUE(stick->HasDirectValue());

    // The steered stick is turned off while the key is held: it lets go and no other stick is there.
    stick->SetEnabled(false);
    // No event is queued for this frame. The input looks again for an active stick at each poll,
    // not just when a key changes.
    Frame();
    EXPECT_FALSE(stick->HasDirectValue());
    EXPECT_EQ(stick->Direction(), Vector2(0.0f));

    stick->SetEnabled(true);
    // The key press is remembered from the first frame, so no new event is needed to steer again.
    Frame();
    EXPECT_NEAR(stick->Horizontal(), 1.0f, 1e-4f) << "the key still held steers it again";
}

TEST_F(WindowInputTest, EventsTheOverlayTakesDoNotReachTheGame) {
    // Returning true means that the overlay has taken the event and the input must not handle it.
    const auto takeKeysAndClicks = [](const SDL_Event& event) {
        return event.type == SDL_KEYDOWN || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP;
    };
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_D));
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    // This point is on the button, so the click would count if it got through.
    Push(MouseButton(SDL_MOUSEBUTTONDOWN, 100, 135));
    Push(MouseButton(SDL_MOUSEBUTTONUP, 100, 135));
    Frame(takeKeysAndClicks);
    EXPECT_FALSE(stick->HasDirectValue());
    EXPECT_FALSE(input->Paused());
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(pauses->seen.empty());

    // Has to be pushed again: the input never saw the first press, so for it the key is not held.
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_D));
    Frame();
    EXPECT_TRUE(stick->HasDirectValue()) << "without the overlay taking it, the same key steers";
}

TEST_F(WindowInputTest, LosingTheWindowPausesAndGettingItBackResumesUnlessEscapePaused) {
    // The application stays paused while at least one reason stands: the focus is away, the window
    // is minimised, or Escape has switched the pause on. Components are told just when the overall
    // state changes. Focus lost, Escape twice, focus gained therefore gives one pause and one
    // resume, because the lost focus holds the pause while Escape goes on and off.
    const struct {
        const char* what;
        std::vector<SDL_Event> events;
        bool paused;
        std::vector<bool> notified;  // what the components heard, in order
    } cases[] = {
        {"focus lost", {Window(SDL_WINDOWEVENT_FOCUS_LOST)}, true, {true}},
        {"focus lost and gained", {Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_FOCUS_GAINED)}, false,
         {true, false}},
        {"minimised and restored", {Window(SDL_WINDOWEVENT_MINIMIZED), Window(SDL_WINDOWEVENT_RESTORED)}, false,
         {true, false}},
        {"minimised, then focus back while still minimised",
         {Window(SDL_WINDOWEVENT_MINIMIZED), Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         true,
         {true}},
        {"Escape", {Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE)}, true, {true}},
        {"Escape twice",
         {Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE)},
         false,
         {true, false}},
        {"Escape, then focus lost and gained",
         {Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         true,
         {true}},
        {"focus lost, Escape twice, focus gained",
         {Window(SDL_WINDOWEVENT_FOCUS_LOST), Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE),
          Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         false,
         {true, false}},
    };
    for (const auto& c : cases) {
        // A new input for each case, since the reasons to pause are remembered between events.
        WindowInput fresh(ui.engine, ui.events);
        pauses->seen.clear();
        for (const SDL_Event& event : c.events) Push(event);
        // The fixture's input serves just to empty the queue. Each event goes to `fresh`, and
        // returning true keeps the fixture's input from reacting to it as well. No frame runs, so
        // the components must be told while the event is handled.
        input->Poll(metrics, [&](const SDL_Event& event) {
            fresh.Handle(event, metrics);
            return true;
        });
        EXPECT_EQ(fresh.Paused(), c.paused) << c.what;
        EXPECT_EQ(pauses->seen, c.notified) << c.what;
        // The engine outlives `fresh` and would stay paused, so the next case would see no change
        // to report. A notification sent by this call is dropped when the next case clears the
        // list.
        if (fresh.Paused()) ui.engine.SetApplicationPaused(false);  // the next case starts running
    }
}

TEST_F(WindowInputTest, LosingTheFocusLetsGoOfTheKeys) {
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_D));
    Frame();
    ASSERT_TRUE(stick->HasDirectValue());
    Push(Window(SDL_WINDOWEVENT_FOCUS_LOST));  // the key's release goes to another window
    // The lost focus also pauses the application, and the stick must let go in this very frame all
    // the same.
    Frame();
    EXPECT_FALSE(stick->HasDirectValue());
}

TEST_F(WindowInputTest, ClosingAndF12AreRequestsForTheLoop) {
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_F12));
    Push(Key(SDL_KEYUP, SDL_SCANCODE_F12));
    Frame();
    // Asking for the request also clears it, so the loop takes one picture even though it asks
    // every frame.
    EXPECT_TRUE(input->TakeScreenshotRequest());
    EXPECT_FALSE(input->TakeScreenshotRequest()) << "one screenshot a press";
    EXPECT_FALSE(input->QuitRequested());

    // Zeroed first, as the other helpers do, so that no field of the event is left undefined.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    Frame();
    EXPECT_TRUE(input->QuitRequested());
}

}  // namespace
}  // namespace engine::sdl
