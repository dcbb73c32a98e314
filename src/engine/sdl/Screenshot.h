#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "engine/core/Math.h"

namespace engine::sdl {

/// An RGBA image, 8 bits a channel, top row first.
struct Image {
    int Width = 0;
    int Height = 0;
    /// Width x Height x 4 bytes.
    std::vector<std::uint8_t> Pixels;

    /// The colour at column `x`, row `y` from the top, with components in [0, 1].
    Color At(int x, int y) const;
};

/// The current context's default framebuffer, as drawn so far in this frame (read it before
/// `Window::Swap`): the window's drawable, top row first.
Image ReadPixels();

/// Writes `image` as a PNG file; throws `std::runtime_error` naming the path when it cannot.
void SavePng(const Image& image, const std::filesystem::path& path);

}  // namespace engine::sdl
