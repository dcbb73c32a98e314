/*
 * Copies the current window's back buffer into an `Image` of tightly packed RGBA bytes, top row
 * first, and writes such images as PNG files. Failures are reported by exceptions.
 */
#include "engine/sdl/Screenshot.h"

#include <SDL.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/sdl/OpenGl.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace engine::sdl {

Color Image::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width || y >= Height) throw std::out_of_range("pixel outside the image");
    // Four bytes per pixel: in an image 4 wide, pixel (1, 2) starts at (2 * 4 + 1) * 4 = 36.
    const std::size_t at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) + static_cast<std::size_t>(x)) * 4;
    return {Pixels[at] / 255.0f, Pixels[at + 1] / 255.0f, Pixels[at + 2] / 255.0f, Pixels[at + 3] / 255.0f};
}

Image ReadPixels() {
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    if (window == nullptr) throw std::runtime_error("no current OpenGL window to read pixels from");
    Image image;
    // The size in pixels, which on high-density displays is larger than the window's size.
    SDL_GL_GetDrawableSize(window, &image.Width, &image.Height);
    const std::size_t row = static_cast<std::size_t>(image.Width) * 4;
    image.Pixels.resize(row * static_cast<std::size_t>(image.Height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Call before swapping buffers, as the back buffer's contents are undefined afterwards.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.Width, image.Height, GL_RGBA, GL_UNSIGNED_BYTE, image.Pixels.data());
    // OpenGL's rows start at the bottom.
    std::vector<std::uint8_t> swap(row);
    // With 5 rows, 0 and 4 then 1 and 3 trade places; the middle one stays.
    for (int top = 0, bottom = image.Height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = image.Pixels.data() + row * static_cast<std::size_t>(top);
        std::uint8_t* b = image.Pixels.data() + row * static_cast<std::size_t>(bottom);
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return image;
}

void SavePng(const Image& image, const std::filesystem::path& path) {
    // The PNG writer gets no buffer length, so a short `Pixels` would be read past its end.
    if (image.Width <= 0 || image.Height <= 0 ||
        image.Pixels.size() != static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) * 4) {
        throw std::runtime_error("cannot write " + path.string() + ": the image has no pixels or the wrong size");
    }
    if (stbi_write_png(path.c_str(), image.Width, image.Height, 4, image.Pixels.data(), image.Width * 4) == 0) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

}  // namespace engine::sdl
