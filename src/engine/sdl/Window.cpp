#include "engine/sdl/Window.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>

// Third-party leaks the leak checker is told about, in every program that opens a window:
// - SDL connects to the D-Bus session bus at start-up; when none can be reached, libdbus keeps a
//   read buffer that only its own shutdown would free, which SDL 2.26 never calls.
// - Mesa's drivers keep some per-context memory (llvmpipe's multisample buffers) past the
//   context's end. They are unloaded when the display closes, before the check at exit, which
//   would then not know their names: `PinGraphicsDrivers` keeps them loaded.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:_dri.so\n"; }

namespace {

void PinGraphicsDrivers() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "_dri.so") != nullptr) {
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

}  // namespace
#else
namespace {
void PinGraphicsDrivers() {}
}  // namespace
#endif

namespace engine::sdl {

NoDisplayError::NoDisplayError(const std::string& reason) : std::runtime_error("no display: " + reason) {}

namespace {

// SDL's video subsystem, shared by every live window.
std::mutex videoMutex;
int videoUsers = 0;

// Frees what SDL keeps between subsystems (hints, the event queue) once none is in use, leaving
// alone subsystems the program started itself.
void QuitWhenUnused() {
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void AcquireVideo() {
    std::lock_guard lock(videoMutex);
    if (videoUsers == 0) {
        // Tests and the program link SDL statically into one process: let SDL not install
        // signal handlers that would replace the default ones.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            const std::string reason = SDL_GetError();
            QuitWhenUnused();
            throw NoDisplayError(reason);
        }
        // Without X11 or Wayland, SDL falls back to drivers that show nothing; a program asking
        // for a window has no display then, unless the fallback was asked for by name.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if ((driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            QuitWhenUnused();
            throw NoDisplayError("no X11 or Wayland display (set DISPLAY, or run under xvfb-run)");
        }
    }
    ++videoUsers;
}

void ReleaseVideo() {
    std::lock_guard lock(videoMutex);
    if (--videoUsers == 0) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        QuitWhenUnused();
    }
}

// Asks for an OpenGL 3.3 core context, with 4x multisampling when `multisample`.
void SetContextAttributes(bool multisample) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 4 : 0);
}

}  // namespace

Window::Window(const WindowOptions& options) {
    AcquireVideo();
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.Hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // A visual with multisampling first; without it when the display offers none.
    for (const bool multisample : {true, false}) {
        SetContextAttributes(multisample);
        _window = SDL_CreateWindow(options.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.Width,
                                   options.Height, flags);
        if (_window == nullptr) continue;
        _context = SDL_GL_CreateContext(_window);
        if (_context != nullptr) break;
        SDL_DestroyWindow(_window);
        _window = nullptr;
    }
    if (_window == nullptr || _context == nullptr) {
        const std::string reason = SDL_GetError();
        ReleaseVideo();
        throw std::runtime_error("cannot open an OpenGL 3.3 window: " + reason);
    }
    PinGraphicsDrivers();
    if (options.VSync)
        _vsync = SDL_GL_SetSwapInterval(1) == 0;
    else
        SDL_GL_SetSwapInterval(0);
    int buffers = 0;
    int samples = 0;
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers);
    SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    _samples = buffers > 0 && samples > 1 ? samples : 1;
}

Window::~Window() {
    // The context goes before its window, the window before the video subsystem.
    if (SDL_GL_GetCurrentContext() == _context) SDL_GL_MakeCurrent(_window, nullptr);
    SDL_GL_DeleteContext(_context);
    SDL_DestroyWindow(_window);
    ReleaseVideo();
}

ui::WindowMetrics Window::Metrics() const {
    int width = 0;
    int height = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    SDL_GetWindowSize(_window, &width, &height);
    SDL_GL_GetDrawableSize(_window, &pixelWidth, &pixelHeight);
    ui::WindowMetrics metrics;
    // Never zero: a minimised window still divides by its size.
    metrics.Points = {static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1))};
    metrics.Pixels = {static_cast<float>(std::max(pixelWidth, 1)), static_cast<float>(std::max(pixelHeight, 1))};
    return metrics;
}

void Window::MakeCurrent() { SDL_GL_MakeCurrent(_window, _context); }

void Window::Swap() { SDL_GL_SwapWindow(_window); }

}  // namespace engine::sdl
