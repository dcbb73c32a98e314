#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "app/Product.h"
#include "app/Program.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/sdl/Window.h"
#include "engine/sdl/WindowedLoop.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace app {

/// The real program in a hidden portrait window (270 x 480 points), on the simulated clock at
/// 60 frames a second, with its first scene loaded and its preferences in `DataFolder()`. Input
/// goes through SDL's queue, as a player's would; a test fails on anything logged as an error or
/// an exception. Without a display the test is skipped.
class ProgramWindowTest : public ::testing::Test {
protected:
    /// `folderName` names the temporary folder of the run.
    explicit ProgramWindowTest(const char* folderName) : _folder{folderName} {}

    void SetUp() override {
        try {
            window.emplace(engine::sdl::WindowOptions{.Width = 270, .Height = 480, .Hidden = true, .VSync = false});
        } catch (const engine::sdl::NoDisplayError& error) {
            GTEST_SKIP() << error.what();
        }
        DescribeProduct();  // as the program does first: the game's assets
        engine::ConsoleLog::SetEcho(false);
        console.emplace();
        program.emplace(ParseArguments({"--data-dir", DataFolder().string()}),
                        engine::EngineOptions{.RealTime = false, .TargetFrameRate = 60});
        loop.emplace(*window, program->Engine());
        loop->SetOverlay(&program->Engine().Gui());
        program->LoadFirstScene();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // what the window said when it opened
    }

    void TearDown() override {
        loop.reset();
        program.reset();
        window.reset();
        engine::ApplicationInfo::SetDataFolder({});
        engine::ConsoleLog::SetEcho(true);
        if (console) {
            EXPECT_EQ(console->Of(engine::LogType::Error), std::vector<std::string>{});
            EXPECT_EQ(console->Of(engine::LogType::Exception), std::vector<std::string>{});
        }
    }

    /// The run's temporary folder.
    const std::filesystem::path& Folder() const { return _folder.Path(); }
    /// The program's data folder (its preference store), inside `Folder()`.
    std::filesystem::path DataFolder() const { return _folder.Path() / "data"; }

    engine::Engine& Engine() { return program->Engine(); }
    engine::World& World() { return program->Engine().GetWorld(); }

    /// One frame of the windowed loop: the window's events, the engine's frame, the drawing.
    void Frame() {
        program->RunFrame([this] { loop->RunFrame(); });
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i) Frame();
    }

    /// Runs frames until `done` holds, at most `frames`; whether it came to hold.
    bool RunUntil(const std::function<bool()>& done, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }

    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }

    void PushKey(Uint32 type, SDL_Scancode code) {
        SDL_Event event{};
        event.type = type;
        event.key.windowID = SDL_GetWindowID(window->Native());
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        event.key.keysym.sym = SDL_GetKeyFromScancode(code);
        Push(event);
    }

    /// A left-button event at screen pixel `screen` (from the bottom-left corner).
    void PushMouse(Uint32 type, const engine::Vector2& screen) {
        const engine::Vector2 point = WindowPoint(screen);
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.windowID = SDL_GetWindowID(window->Native());
            event.motion.state = SDL_BUTTON_LMASK;
            event.motion.x = static_cast<Sint32>(point.x);
            event.motion.y = static_cast<Sint32>(point.y);
        } else {
            event.button.windowID = SDL_GetWindowID(window->Native());
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.button.x = static_cast<Sint32>(point.x);
            event.button.y = static_cast<Sint32>(point.y);
        }
        Push(event);
    }

    /// The window point over screen pixel `screen` (the inverse of `ui::WindowToScreen`).
    engine::Vector2 WindowPoint(const engine::Vector2& screen) const {
        const engine::ui::WindowMetrics metrics = window->Metrics();
        return engine::Vector2(screen.x, metrics.Pixels.y - screen.y) / metrics.PixelsPerPoint();
    }

    /// The screen pixel at the middle of `object`'s rectangle as shown.
    static engine::Vector2 Centre(const engine::GameObject& object) {
        const auto* rect = object.GetComponent<engine::ui::RectTransform>();
        EXPECT_NE(rect, nullptr) << object.Name();
        if (!rect) return engine::Vector2(0.0f);
        const auto corners = rect->ScreenCorners();
        return (corners[0] + corners[1] + corners[2] + corners[3]) / 4.0f;
    }

    /// The shown buttons whose objects are named `name` under an object named `parent`.
    std::vector<engine::ui::Button*> ShownButtons(const std::string& parent, const std::string& name) {
        std::vector<engine::ui::Button*> out;
        for (engine::ui::Button* button : World().FindObjectsOfType<engine::ui::Button>()) {
            const engine::Transform* above = button->GetTransform().Parent();
            while (above && above->Owner().Name() != parent) above = above->Parent();
            if (above && button->Owner().Name() == name && button->Owner().ActiveInHierarchy()) out.push_back(button);
        }
        return out;
    }

    /// The one shown button named `name` under an object named `parent`, or null.
    engine::ui::Button* ShownButton(const std::string& parent, const std::string& name) {
        const auto found = ShownButtons(parent, name);
        EXPECT_LE(found.size(), 1u) << parent << '/' << name;
        return found.empty() ? nullptr : found.front();
    }

    /// Clicks the middle of `button` with the mouse and runs the frame that takes the click.
    void Click(const engine::ui::Button& button) {
        const engine::Vector2 at = Centre(button.Owner());
        PushMouse(SDL_MOUSEBUTTONDOWN, at);
        PushMouse(SDL_MOUSEBUTTONUP, at);
        Frame();
    }

    /// The one component of type `T` in the world (hidden objects' too), or null.
    template <class T>
    T* Single() {
        const auto found = World().FindObjectsOfType<T>();
        EXPECT_LE(found.size(), 1u) << "more than one";
        return found.empty() ? nullptr : found.front();
    }

    std::optional<testsupport::ConsoleCapture> console;
    std::optional<engine::sdl::Window> window;
    std::optional<Program> program;
    std::optional<engine::sdl::WindowedLoop> loop;

private:
    testsupport::TempFolder _folder;
};

}  // namespace app
