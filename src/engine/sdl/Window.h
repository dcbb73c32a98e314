#pragma once

#include <stdexcept>
#include <string>

#include "engine/ui/ScreenCoordinates.h"

struct SDL_Window;

namespace engine::sdl {

/// Thrown when SDL cannot open a display (no X server, no Wayland compositor, a headless
/// machine); the message starts with "no display: ".
class NoDisplayError : public std::runtime_error {
public:
    explicit NoDisplayError(const std::string& reason);
};

/// How a window opens.
struct WindowOptions {
    /// The size in logical points.
    int Width = 540;
    int Height = 960;
    std::string Title = "Ovandrel";
    /// Not shown on screen (tests draw into it and read it back).
    bool Hidden = false;
    /// Wait for the display's vertical sync in `Swap` (silently off where the driver refuses).
    bool VSync = true;
};

/// A resizable, high-DPI-aware SDL window with an OpenGL 3.3 core context made current on the
/// calling thread. SDL's video subsystem is initialised by the first window alive and shut down
/// with the last, so several windows may live in one process (one after the other or together).
class Window {
public:
    /// Opens the window; throws `NoDisplayError` when there is no display and
    /// `std::runtime_error` when the window or the context cannot be made.
    explicit Window(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// The SDL window.
    SDL_Window* Native() { return _window; }
    /// The window's size in points and its drawable's size in pixels, as they are now.
    ui::WindowMetrics Metrics() const;
    /// Makes this window's context current on the calling thread (needed only with several windows).
    void MakeCurrent();
    /// Shows the frame drawn (waits for the vertical sync when it is on).
    void Swap();
    /// Whether swaps wait for the vertical sync (false when it was not asked for or was refused).
    bool VSyncOn() const { return _vsync; }
    /// The samples per pixel of the default framebuffer (1 without multisampling).
    int Samples() const { return _samples; }

private:
    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _vsync = false;
    int _samples = 1;
};

}  // namespace engine::sdl
