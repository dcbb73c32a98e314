#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/ui/ScreenCoordinates.h"

namespace engine::ui {
class FloatingJoystick;
class UiEventSystem;
}  // namespace engine::ui

namespace engine::sdl {

/// Turns a window's SDL events into the engine's input:
///
/// - The left mouse button and the fingers (`SDL_FINGER*`) become the UI's pointer events, their
///   positions converted by `ui::WindowToScreen`. The mouse is pointer 0; each finger gets its own
///   id (1, 2, ...) from down to up. Mouse events that SDL makes up from touches are dropped, the
///   fingers already count.
/// - WASD and the arrow keys give the active floating joystick (the first active and enabled one in
///   world order) a direct value that combines the keys held; letting go of the last one clears it.
/// - Escape pauses and resumes the application. Losing the focus or minimising pauses it too;
///   getting them back resumes it unless Escape paused it. The engine hears of each change once
///   (`Engine::SetApplicationPaused`).
/// - F12 asks for a screenshot and closing the window asks to quit: the windowed loop reads these
///   requests.
class WindowInput {
public:
    /// The id of the mouse's pointer.
    static constexpr int MousePointer = 0;

    /// Hooks into `engine`'s input step (the keys' joystick value is applied there each frame).
    WindowInput(Engine& engine, ui::UiEventSystem& events);
    ~WindowInput();
    WindowInput(const WindowInput&) = delete;
    WindowInput& operator=(const WindowInput&) = delete;

    /// Takes every event waiting in SDL's queue: each goes to `consumer` first (an overlay that
    /// may take it, such as a console being typed in), and to the game unless it was taken.
    void Poll(const ui::WindowMetrics& metrics, const std::function<bool(const SDL_Event&)>& consumer = {});

    /// Handles one event for the game. `metrics` converts pointer positions.
    void Handle(const SDL_Event& event, const ui::WindowMetrics& metrics);

    /// Forgets the keys held (their releases may never arrive, e.g. while the window is unfocused
    /// or a console takes the keyboard); the joystick's direct value is cleared on the next frame.
    void ReleaseKeys() noexcept { _keys = 0; }

    /// Whether the application is paused now, by Escape or by losing the window.
    bool Paused() const noexcept { return _pausedByUser || _focusLost || _minimized; }
    /// Whether Escape paused it.
    bool PausedByUser() const noexcept { return _pausedByUser; }
    /// The joystick value of the keys held now: each axis −1, 0 or 1 (0 for none or opposite keys).
    Vector2 KeyDirection() const noexcept;

    /// Whether the window was asked to close.
    bool QuitRequested() const noexcept { return _quit; }
    /// Asks to quit (as closing the window does).
    void RequestQuit() noexcept { _quit = true; }
    /// Whether F12 was pressed since the last call; clears the request.
    bool TakeScreenshotRequest() noexcept { return std::exchange(_screenshot, false); }

private:
    enum Key : unsigned { Left = 1, Right = 2, Up = 4, Down = 8 };

    void HandleWindowEvent(const SDL_WindowEvent& event);
    void HandleKey(const SDL_KeyboardEvent& event, bool down);
    /// The pointer id of a finger; a new one when `down` (an unknown finger otherwise gives -1).
    int FingerPointer(SDL_FingerID finger, bool down);
    void SetPaused(bool byUser, bool focusLost, bool minimized);
    /// Gives the active joystick the keys' value, or clears it when no key is held.
    void ApplyKeys();

    Engine& _engine;
    ui::UiEventSystem& _events;
    FrameHook::Id _hook = 0;
    std::map<SDL_FingerID, int> _fingers;
    bool _mouseDown = false;
    unsigned _keys = 0;
    /// The keys gave a joystick a direct value that is not cleared yet.
    bool _steering = false;
    bool _pausedByUser = false;
    bool _focusLost = false;
    bool _minimized = false;
    bool _quit = false;
    bool _screenshot = false;
};

}  // namespace engine::sdl
