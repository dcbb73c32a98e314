/*
 * Runs a windowed game one frame at a time: input comes in, the layout follows the window, the
 * engine advances its world, and that world is drawn and shown. The render list is rebuilt in each
 * frame and shared by the 3D pass and the GUI pass, so both draw the same state. Screenshots read
 * the finished picture and so come after both passes and before the swap.
 */
#include "engine/sdl/WindowedLoop.h"

#include <fmt/format.h>

#include <chrono>
#include <system_error>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/sdl/Gui.h"
#include "engine/sdl/Renderer.h"
#include "engine/sdl/Screenshot.h"
#include "engine/sdl/Window.h"

namespace engine::sdl {

// Members are built in the order they are declared, so the screen and its scope exist before the
// event system and the input are made. Fitting here gives the layout a size before the first
// frame.
WindowedLoop::WindowedLoop(Window& window, Engine& engine)
    : _window(window),
      _engine(engine),
      _events(engine),
      _input(engine, _events),
      _renderer(std::make_unique<Renderer>()),
      _gui(std::make_unique<sdl::Gui>(window)) {
    FitScreen();
}

// Defined here because the unique pointers need the full `Renderer` and `Gui` types, which the
// header just declares.
WindowedLoop::~WindowedLoop() = default;

void WindowedLoop::FitScreen() {
    const Vector2 pixels = _window.Metrics().Pixels;
    const int width = static_cast<int>(pixels.x);
    const int height = static_cast<int>(pixels.y);
    // A minimised window can report an empty drawable: the layout keeps its last size.
    if (width <= 0 || height <= 0) return;
    if (width != _screen.Width() || height != _screen.Height()) _screen.SetResolution(width, height);
}

void WindowedLoop::RunFrame() {
    const ui::WindowMetrics before = _window.Metrics();
    _input.Poll(before, [this](const SDL_Event& event) { return _gui->HandleEvent(event); });
    if (_gui->ConsoleOpen()) _input.ReleaseKeys();  // the console has the keyboard now
    FitScreen();  // the layout follows the window's size (two integer compares when it stays)

    _engine.RunFrame();

    // Measured again, since the size may have changed after `before` was taken.
    const ui::WindowMetrics metrics = _window.Metrics();
    render::BuildRenderList(_engine.GetWorld(), _list);
    _renderer->Draw(_list, metrics);
    _gui->Draw(_engine.GetWorld(), _list, _overlay ? *_overlay : _noOverlay, metrics);
    ++_framesDrawn;

    if (_input.TakeScreenshotRequest()) {
        // A screenshot that cannot be written is reported; the game goes on.
        try {
            const std::filesystem::path folder = _screenshotFolder ? *_screenshotFolder : ApplicationInfo::DataFolder();
            const std::filesystem::path file = ScreenshotFile(folder, _engine.Frames().CurrentClock().Now());
            SaveScreenshot(file);
            ConsoleLog::Info("Screenshot saved to " + file.string());
        } catch (const std::exception& error) {
            ConsoleLog::Error(std::string("Could not save the screenshot: ") + error.what());
        }
    }
    // The request is emptied before the write, so a failure leaves this frame as an exception and
    // is not repeated by the next one.
    if (_nextFrameFile) SaveScreenshot(*std::exchange(_nextFrameFile, std::nullopt));
    _window.Swap();
}

void WindowedLoop::SaveScreenshot(const std::filesystem::path& file) {
    if (file.has_parent_path()) {
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);  // SavePng names the failure
    }
    SavePng(ReadPixels(), file);
}

// Splits the local time at midnight: 2026-01-05 09:03:07.8 is floored to whole seconds, then gives
// the day 20260105 and the rest 090307, hence `screenshot-20260105-090307.png`.
std::filesystem::path WindowedLoop::ScreenshotFile(const std::filesystem::path& folder, const LocalDateTime& now) {
    using namespace std::chrono;
    const auto local = floor<seconds>(now.Local());
    const auto day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss time{local - day};
    return folder / fmt::format("screenshot-{0:04}{1:02}{2:02}-{3:02}{4:02}{5:02}.png", static_cast<int>(date.year()),
                                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                time.hours().count(), time.minutes().count(), time.seconds().count());
}

}  // namespace engine::sdl
