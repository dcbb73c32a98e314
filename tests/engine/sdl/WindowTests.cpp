/*
 * Opens real SDL windows and checks the context and flags they get, how their metrics relate
 * points to pixels, how drawing carries on across buffer swaps, and when SDL's video subsystem
 * runs. The first four tests take a hidden window from a helper and skip with its reason when it
 * returns none. The last two build the window directly under a changed environment, because the
 * error thrown there is part of what they check. The video subsystem is shared by the whole
 * process, so the checks that it is down hold only while no other window is alive.
 */
#include <SDL.h>
#define GL_GLEXT_PROTOTYPES
#include <SDL_opengl.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/sdl/TestWindow.h"
#include "engine/sdl/Window.h"
#include "support/EnvironmentGuard.h"

namespace {

using engine::sdl::NoDisplayError;
using engine::sdl::Window;
using testsupport::OpenHiddenWindow;

TEST(Window, OpensAnOpenGl33CoreContextOfTheAskedSize) {
    std::string whyNot;
    auto window = OpenHiddenWindow(320, 480, whyNot);
    if (!window) GTEST_SKIP() << whyNot;

    GLint major = 0;
    GLint minor = 0;
    GLint profile = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    // Folding the version into one number lets a newer context pass: 4.1 gives 41, while 3.2 gives
    // 32 and fails.
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_NE(profile & GL_CONTEXT_CORE_PROFILE_BIT, 0);

    const auto metrics = window->Metrics();
    EXPECT_EQ(metrics.Points.x, 320.0f);
    EXPECT_EQ(metrics.Points.y, 480.0f);
    // The drawable is at least as large as the window (larger on a high-DPI display).
    EXPECT_GE(metrics.Pixels.x, 320.0f);
    EXPECT_GE(metrics.Pixels.y, 480.0f);
    EXPECT_EQ(metrics.PixelsPerPoint().x, metrics.PixelsPerPoint().y);
    EXPECT_GE(window->Samples(), 1);
    const Uint32 flags = SDL_GetWindowFlags(window->Native());
    EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_NE(flags & SDL_WINDOW_ALLOW_HIGHDPI, 0u);
    EXPECT_NE(flags & SDL_WINDOW_HIDDEN, 0u);
}

TEST(Window, MetricsFollowAResize) {
    std::string whyNot;
    auto window = OpenHiddenWindow(320, 480, whyNot);
    if (!window) GTEST_SKIP() << whyNot;
    // Taken before the resize so the expected pixels can be derived from it: at a scale of 2, 400
    // × 300 points must give 800 × 600 pixels.
    const float scale = window->Metrics().PixelsPerPoint().x;

    SDL_SetWindowSize(window->Native(), 400, 300);
    const auto metrics = window->Metrics();
    EXPECT_EQ(metrics.Points.x, 400.0f);
    EXPECT_EQ(metrics.Points.y, 300.0f);
    EXPECT_EQ(metrics.Pixels.x, 400.0f * scale);
    EXPECT_EQ(metrics.Pixels.y, 300.0f * scale);
}

TEST(Window, DrawsFrameAfterFrameAcrossSwaps) {
    std::string whyNot;
    auto window = OpenHiddenWindow(64, 64, whyNot);
    if (!window) GTEST_SKIP() << whyNot;

    // Frame after frame, the context stays current and usable across swaps.
    for (const float green : {0.0f, 1.0f}) {
        glClearColor(1.0f, green, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        unsigned char pixel[4] = {};
        // The read comes before the swap, since the back buffer's contents are undefined after it.
        glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 255);
        EXPECT_EQ(pixel[1], green > 0.5f ? 255 : 0);
        window->Swap();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST(Window, SdlStaysUpWhileAnyWindowLivesAndGoesWithTheLast) {
    std::string whyNot;
    auto first = OpenHiddenWindow(64, 64, whyNot);
    if (!first) GTEST_SKIP() << whyNot;
    auto second = OpenHiddenWindow(96, 96, whyNot);
    // One window has already opened, so a failure here is a real one and no reason to skip.
    ASSERT_NE(second, nullptr) << whyNot;

    first.reset();
    ASSERT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    second->MakeCurrent();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(second->Metrics().Points.x, 96.0f);

    second.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);

    // And a window opens again afterwards.
    auto third = OpenHiddenWindow(64, 64, whyNot);
    ASSERT_NE(third, nullptr) << whyNot;
}

TEST(Window, NoUsableVideoDriverIsANoDisplayError) {
    testsupport::EnvironmentGuard environment({"SDL_VIDEODRIVER"});
    // SDL looks at this variable when its video subsystem starts, so it must be set before the
    // window is built.
    testsupport::EnvironmentGuard::Set("SDL_VIDEODRIVER", "no-such-driver");
    try {
        Window window(engine::sdl::WindowOptions{.Width = 64, .Height = 64, .Hidden = true});
        FAIL() << "a window opened without a video driver";
    } catch (const NoDisplayError& error) {
        // With a start position of 0, `rfind` can match only at the very beginning, which makes
        // this a prefix check.
        EXPECT_EQ(std::string(error.what()).rfind("no display: ", 0), 0u) << error.what();
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST(Window, WithoutADisplayItNeverFallsBackToAnInvisibleDriver) {
    testsupport::EnvironmentGuard environment({"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"});
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        testsupport::EnvironmentGuard::Set(name, std::nullopt);
    }
    try {
        Window window(engine::sdl::WindowOptions{.Width = 64, .Height = 64, .Hidden = true});
        // A machine with a console display (KMS) may still open one; never an invisible one.
        const std::string driver = SDL_GetCurrentVideoDriver();
        EXPECT_NE(driver, "offscreen");
        EXPECT_NE(driver, "dummy");
    } catch (const NoDisplayError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("no display: ", 0), 0u) << error.what();
    }
    // Holds on both paths: the window is destroyed at the end of the try block, and a constructor
    // that throws must undo its own start of SDL.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

}  // namespace
