// ovandrel-sprites ASSETS OUT [SIZE]: draws every scene of the assets folder ASSETS
// (ASSETS/scenes/<name>.json, primitives, a camera and a light) with the game's renderer into
// OUT/<name>.png, SIZE x SIZE pixels (256 by default), with a transparent background.
//
// Each scene is drawn twice at twice the size, over black and over white: a pixel that is the
// same in both belongs to the scene, one that follows the background is transparent, and one in
// between (an edge, a translucent mesh) is partly covered. The two frames give the coverage and
// the colour; four pixels are averaged into one. Nothing is random, so the same scenes give the
// same files on the same renderer.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/RenderList.h"
#include "engine/sdl/Renderer.h"
#include "engine/sdl/Screenshot.h"
#include "engine/sdl/Window.h"

namespace {

constexpr int Supersample = 2;

engine::sdl::Image DrawOver(engine::sdl::Renderer& renderer, engine::sdl::Window& window,
                            engine::render::RenderList list, const engine::Color& background) {
    list.Camera.Sky = false;
    list.Camera.ClearColour = background;
    renderer.Draw(list, window.Metrics());
    engine::sdl::Image image = engine::sdl::ReadPixels();
    window.Swap();
    return image;
}

/// The sprite from the frames over black and over white, scaled down by `factor`.
engine::sdl::Image Unmix(const engine::sdl::Image& black, const engine::sdl::Image& white, int factor) {
    engine::sdl::Image out;
    out.Width = black.Width / factor;
    out.Height = black.Height / factor;
    out.Pixels.resize(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height) * 4);
    for (int y = 0; y < out.Height; ++y) {
        for (int x = 0; x < out.Width; ++x) {
            // Premultiplied colour and coverage, summed over the block.
            double r = 0, g = 0, b = 0, a = 0;
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    const std::size_t at = (static_cast<std::size_t>(y * factor + dy) * black.Width +
                                            static_cast<std::size_t>(x * factor + dx)) *
                                           4;
                    double spread = 0;
                    for (int c = 0; c < 3; ++c) spread += white.Pixels[at + c] - black.Pixels[at + c];
                    const double coverage = std::clamp(1.0 - spread / (3.0 * 255.0), 0.0, 1.0);
                    r += black.Pixels[at] / 255.0;
                    g += black.Pixels[at + 1] / 255.0;
                    b += black.Pixels[at + 2] / 255.0;
                    a += coverage;
                }
            }
            const std::size_t at = (static_cast<std::size_t>(y) * out.Width + static_cast<std::size_t>(x)) * 4;
            const auto byte = [](double v) {
                return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
            };
            const double n = factor * factor;
            out.Pixels[at] = a > 0 ? byte(r / a) : 0;
            out.Pixels[at + 1] = a > 0 ? byte(g / a) : 0;
            out.Pixels[at + 2] = a > 0 ? byte(b / a) : 0;
            out.Pixels[at + 3] = byte(a / n);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: ovandrel-sprites ASSETS OUT [SIZE]\n";
        return 2;
    }
    const std::filesystem::path assets = argv[1];
    const std::filesystem::path out = argv[2];
    const int size = argc == 4 ? std::atoi(argv[3]) : 256;
    if (size <= 0 || size > 2048) {
        std::cerr << "ovandrel-sprites: SIZE must be 1 to 2048\n";
        return 2;
    }
    try {
        engine::render::RegisterRenderComponents();
        engine::Resources resources(assets);
        const engine::Resources::Scope scope(resources);
        const int drawn = size * Supersample;
        engine::sdl::Window window(engine::sdl::WindowOptions{
            .Width = drawn, .Height = drawn, .Title = "Ovandrel sprites", .Hidden = true, .VSync = false});
        engine::sdl::Renderer renderer;
        std::filesystem::create_directories(out);
        for (const std::string& name : resources.SceneNames()) {
            engine::Engine engine;
            engine.Scenes().LoadScene(name);
            engine.RunFrame();
            engine::render::RenderList list;
            engine::render::BuildRenderList(engine.GetWorld(), list);
            const engine::sdl::Image black = DrawOver(renderer, window, list, {0, 0, 0, 1});
            const engine::sdl::Image white = DrawOver(renderer, window, list, {1, 1, 1, 1});
            const int factor = std::max(1, black.Width / size);
            engine::sdl::SavePng(Unmix(black, white, factor), out / (name + ".png"));
            std::cout << name << '\n';
        }
    } catch (const std::exception& error) {
        std::cerr << "ovandrel-sprites: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
