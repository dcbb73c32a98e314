#pragma once

#include <cstdint>

struct ImDrawData;
struct ImFontAtlas;

namespace engine::sdl {

/// Draws Dear ImGui's draw data with OpenGL 3.3 (its shader also builds as GLSL ES 3.00): one
/// shader, a vertex and an index buffer refilled every frame, scissor rectangles, and textures
/// for the font atlas and for pictures. Needs a current OpenGL context from construction to
/// destruction. Leaves the state it touches as it found it.
class GuiRenderer {
public:
    /// Builds the shader for desktop OpenGL, or for OpenGL ES when `es` is set.
    explicit GuiRenderer(bool es = false);
    ~GuiRenderer();
    GuiRenderer(const GuiRenderer&) = delete;
    GuiRenderer& operator=(const GuiRenderer&) = delete;

    /// Builds `fonts` and uploads its texture, replacing the one uploaded before.
    void UploadFonts(ImFontAtlas& fonts);

    /// Draws a frame's draw data into the framebuffer bound now, `DisplaySize` pixels large.
    void Render(const ImDrawData& data);

    /// An RGBA8 texture of `width` × `height` pixels, top row first, with linear filtering and
    /// clamped edges; its id goes in `ImTextureID`.
    static std::uint32_t CreateTexture(const unsigned char* rgba, int width, int height);
    /// Frees a texture made by `CreateTexture` (0 does nothing).
    static void DestroyTexture(std::uint32_t texture);

private:
    std::uint32_t _program = 0;
    std::uint32_t _vertexArray = 0;
    std::uint32_t _vertexBuffer = 0;
    std::uint32_t _indexBuffer = 0;
    std::uint32_t _fontTexture = 0;
    int _projectionLocation = -1;
    int _textureLocation = -1;
};

}  // namespace engine::sdl
