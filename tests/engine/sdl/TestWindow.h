#pragma once

#include <memory>
#include <string>

#include "engine/sdl/Window.h"

namespace testsupport {

/// A hidden window of `width` x `height` points for a test, or null with `whyNot` set when
/// there is no display (the test then skips with `GTEST_SKIP() << whyNot`).
inline std::unique_ptr<engine::sdl::Window> OpenHiddenWindow(int width, int height, std::string& whyNot) {
    engine::sdl::WindowOptions options;
    options.Width = width;
    options.Height = height;
    options.Hidden = true;
    options.VSync = false;
    try {
        return std::make_unique<engine::sdl::Window>(options);
    } catch (const engine::sdl::NoDisplayError& error) {
        whyNot = error.what();
        return nullptr;
    }
}

}  // namespace testsupport
