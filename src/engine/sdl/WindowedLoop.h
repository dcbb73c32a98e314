#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/ImmediateGui.h"
#include "engine/render/RenderList.h"
#include "engine/sdl/WindowInput.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiEventSystem.h"

namespace engine::sdl {

class Gui;
class Renderer;
class Window;

/// The engine's frame loop in a window. It installs a `ui::Screen` of the window's drawable size
/// (kept up to date when the window changes size), routes input through a `ui::UiEventSystem`
/// and a `WindowInput`, and draws every frame with a `Renderer` and a `Gui`.
///
/// A frame: the window's events (the `Gui` first: what it takes, such as typing in the console,
/// does not reach the game), the engine's frame, the render list built from the world, the 3D
/// frame, the UI and overlays over it, a screenshot when one is due (read before the swap), the swap.
class WindowedLoop {
public:
    /// Draws `engine`'s world in `window`, whose context must be current. Both outlive the loop.
    WindowedLoop(Window& window, Engine& engine);
    ~WindowedLoop();
    WindowedLoop(const WindowedLoop&) = delete;
    WindowedLoop& operator=(const WindowedLoop&) = delete;

    /// Runs one frame (see the class).
    void RunFrame();

    /// Whether the window was asked to close (then the program ends its run).
    bool QuitRequested() const noexcept { return _input.QuitRequested(); }

    /// Writes the next frame drawn to `file` as a PNG. An error writing it is thrown from that frame.
    void SaveNextFrame(std::filesystem::path file) { _nextFrameFile = std::move(file); }

    /// The file F12 writes to when pressed at `now`: `screenshot-YYYYMMDD-HHMMSS.png` in `folder`.
    static std::filesystem::path ScreenshotFile(const std::filesystem::path& folder, const LocalDateTime& now);

    /// The folder F12's screenshots go to (by default the application's data folder).
    void SetScreenshotFolder(std::filesystem::path folder) { _screenshotFolder = std::move(folder); }

    /// What components drew this frame in the immediate-mode step, drawn over the UI (none by default).
    void SetOverlay(const ImmediateGui* overlay) noexcept { _overlay = overlay; }

    /// The frames drawn so far.
    std::int64_t FramesDrawn() const noexcept { return _framesDrawn; }

    ui::Screen& Screen() noexcept { return _screen; }
    ui::UiEventSystem& Events() noexcept { return _events; }
    WindowInput& Input() noexcept { return _input; }
    sdl::Gui& Gui() noexcept { return *_gui; }
    /// The list the last frame drew.
    const render::RenderList& LastRenderList() const noexcept { return _list; }

private:
    void FitScreen();
    void SaveScreenshot(const std::filesystem::path& file);

    Window& _window;
    Engine& _engine;
    ui::Screen _screen;
    ui::Screen::Scope _screenScope{_screen};
    ui::UiEventSystem _events;
    WindowInput _input;
    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<sdl::Gui> _gui;
    render::RenderList _list;
    const ImmediateGui* _overlay = nullptr;
    /// Drawn when no overlay is set.
    ImmediateGui _noOverlay;
    std::optional<std::filesystem::path> _nextFrameFile;
    std::optional<std::filesystem::path> _screenshotFolder;
    std::int64_t _framesDrawn = 0;
};

}  // namespace engine::sdl
