/*
 * Feeds SDL events into the UI and the engine. Poll drains SDL's queue into Handle, which passes
 * pointer events on at once and reports pause changes through SetPaused, but only records held
 * keys and the quit and screenshot requests. The keys take effect later, when the engine runs its
 * input hook and ApplyKeys steers a joystick. The engine and the event system are held by
 * reference and must outlive this object.
 */
#include "engine/sdl/WindowInput.h"

#include "engine/core/World.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/UiEventSystem.h"

namespace engine::sdl {

WindowInput::WindowInput(Engine& engine, ui::UiEventSystem& events) : _engine(engine), _events(events) {
    // The hook captures `this`, so the destructor has to remove it before the object goes.
    _hook = _engine.InputHook().Add([this] { ApplyKeys(); });
}

WindowInput::~WindowInput() { _engine.InputHook().Remove(_hook); }

void WindowInput::Poll(const ui::WindowMetrics& metrics, const std::function<bool(const SDL_Event&)>& consumer) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // A taken event never reaches Handle. If that is a key's release, the key stays held here
        // until ReleaseKeys is called.
        if (consumer && consumer(event)) continue;
        Handle(event, metrics);
    }
}

void WindowInput::Handle(const SDL_Event& event, const ui::WindowMetrics& metrics) {
    switch (event.type) {
        case SDL_QUIT: _quit = true; break;
        case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
        case SDL_KEYDOWN: HandleKey(event.key, true); break;
        case SDL_KEYUP: HandleKey(event.key, false); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const SDL_MouseButtonEvent& button = event.button;
            if (button.which == SDL_TOUCH_MOUSEID || button.button != SDL_BUTTON_LEFT) break;
            const Vector2 at = ui::WindowToScreen({static_cast<float>(button.x), static_cast<float>(button.y)}, metrics);
            // The flag pairs each up with a down seen here, so a release whose press went to the
            // consumer sends no stray PointerUp.
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                _mouseDown = true;
                _events.PointerDown(MousePointer, at);
            } else if (_mouseDown) {
                _mouseDown = false;
                _events.PointerUp(MousePointer, at);
            }
            break;
        }
        case SDL_MOUSEMOTION: {
            const SDL_MouseMotionEvent& motion = event.motion;
            // Motion counts only during a press; the UI gets no hover moves from the mouse.
            if (motion.which == SDL_TOUCH_MOUSEID || !_mouseDown) break;
            _events.PointerMove(MousePointer,
                                ui::WindowToScreen({static_cast<float>(motion.x), static_cast<float>(motion.y)}, metrics));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const SDL_TouchFingerEvent& finger = event.tfinger;
            const int id = FingerPointer(finger.fingerId, event.type == SDL_FINGERDOWN);
            // A motion or release of a finger whose press was not handled here has no id and is
            // dropped.
            if (id < 0) break;
            // Finger positions are fractions of the window.
            const Vector2 at = ui::WindowToScreen(Vector2(finger.x, finger.y) * metrics.Points, metrics);
            if (event.type == SDL_FINGERDOWN) {
                _events.PointerDown(id, at);
            } else if (event.type == SDL_FINGERMOTION) {
                _events.PointerMove(id, at);
            } else {
                _events.PointerUp(id, at);
                // Erased only after the UI has had the release under this id; from then on a new
                // finger may get the same id.
                _fingers.erase(finger.fingerId);
            }
            break;
        }
        default: break;
    }
}

void WindowInput::HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            ReleaseKeys();
            // Each window event changes its own flag and passes the other two through unchanged.
            // Regaining the focus therefore does not resume a window that is still minimised or
            // was paused with Escape.
            SetPaused(_pausedByUser, true, _minimized);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: SetPaused(_pausedByUser, false, _minimized); break;
        case SDL_WINDOWEVENT_MINIMIZED:
            ReleaseKeys();
            SetPaused(_pausedByUser, _focusLost, true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: SetPaused(_pausedByUser, _focusLost, false); break;
        case SDL_WINDOWEVENT_CLOSE: _quit = true; break;
        default: break;
    }
}

void WindowInput::HandleKey(const SDL_KeyboardEvent& event, bool down) {
    unsigned key = 0;
    // Scancodes name physical key positions, so the WASD block stays in place on other keyboard
    // layouts.
    switch (event.keysym.scancode) {
        case SDL_SCANCODE_A:
        case SDL_SCANCODE_LEFT: key = Left; break;
        case SDL_SCANCODE_D:
        case SDL_SCANCODE_RIGHT: key = Right; break;
        case SDL_SCANCODE_W:
        case SDL_SCANCODE_UP: key = Up; break;
        case SDL_SCANCODE_S:
        case SDL_SCANCODE_DOWN: key = Down; break;
        case SDL_SCANCODE_ESCAPE:
            // Repeats are ignored, or holding Escape would keep flipping the pause.
            if (down && !event.repeat) SetPaused(!_pausedByUser, _focusLost, _minimized);
            return;
        case SDL_SCANCODE_F12:
            if (down && !event.repeat) _screenshot = true;
            return;
        default: return;
    }
    if (down) {
        _keys |= key;
    } else {
        _keys &= ~key;
    }
}

Vector2 WindowInput::KeyDirection() const noexcept {
    const auto axis = [this](Key negative, Key positive) {
        // Opposite keys cancel out. With Right and Up held, _keys is 2 | 4 = 6 and the direction
        // is (1, 1); adding Left makes it 7 and the direction (0, 1).
        return static_cast<float>((_keys & positive) != 0) - static_cast<float>((_keys & negative) != 0);
    };
    // Two keys at once give (±1, ±1): the joystick clamps a direct value to the unit disc, so the
    // diagonal has full deflection like one key.
    return {axis(Left, Right), axis(Down, Up)};
}

int WindowInput::FingerPointer(SDL_FingerID finger, bool down) {
    if (const auto found = _fingers.find(finger); found != _fingers.end()) return found->second;
    if (!down) return -1;
    // The lowest id no finger holds now: ids stay small and the mouse keeps 0.
    int id = MousePointer + 1;
    // The map is ordered by finger, not by id, so the scan starts over after each step. With ids 1
    // and 3 in use, 1 is taken, 2 matches nothing, and the new finger gets 2.
    for (bool taken = true; taken; ) {
        taken = false;
        for (const auto& [other, otherId] : _fingers) {
            if (otherId == id) {
                taken = true;
                ++id;
                break;
            }
        }
    }
    _fingers.emplace(finger, id);
    return id;
}

void WindowInput::SetPaused(bool byUser, bool focusLost, bool minimized) {
    const bool was = Paused();
    _pausedByUser = byUser;
    _focusLost = focusLost;
    _minimized = minimized;
    // Only a change of the combined state is reported: minimising a window that has already lost
    // the focus stays silent. The flags are stored first, so Paused() already gives the new state
    // during the call.
    if (Paused() != was) _engine.SetApplicationPaused(Paused());
}

void WindowInput::ApplyKeys() {
    // After the last key is released, _steering lets one more pass through to clear the joystick.
    // Later frames return here and leave direct values set by other code alone.
    if (_keys == 0 && !_steering) return;
    // Only the first active and enabled joystick is steered; one the keys steered before (in a
    // scene that is going, or turned off) lets go.
    ui::FloatingJoystick* active = nullptr;
    for (ui::FloatingJoystick* stick : _engine.GetWorld().FindObjectsOfType<ui::FloatingJoystick>()) {
        // With no key held no stick qualifies, so each one that has a direct value is cleared
        // below.
        if (_keys != 0 && !active && stick->IsActiveAndEnabled()) {
            active = stick;
        } else if (stick->HasDirectValue()) {
            stick->ClearDirectValue();
        }
    }
    if (active) active->SetDirectValue(KeyDirection());
    _steering = active != nullptr;
}

}  // namespace engine::sdl
