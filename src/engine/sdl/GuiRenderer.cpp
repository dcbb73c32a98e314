/*
 * Draws ImGui's finished triangle lists with one shader, one vertex array and two streamed
 * buffers. The constructor records the vertex layout once, `UploadFonts` stores the atlas
 * texture's id in the atlas, and `Render` reads the id back from each draw command. `Render` wraps
 * its work in a `SavedState`, whose constructor reads the caller's GL state and whose destructor
 * puts it back. Calls need the OpenGL context current, destruction included.
 */
#include "engine/sdl/GuiRenderer.h"

// Must come before the GL headers, which declare the newer functions only when it is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <imgui.h>

#include <cstddef>
#include <stdexcept>
#include <string>

#include "engine/sdl/Shaders.h"

namespace engine::sdl {
namespace {

// One source for GLSL 330 core and GLSL ES 300 (`ShaderSource` puts the first lines).
constexpr const char* VertexBody = R"(
uniform mat4 uProjection;
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColour;
out vec2 vUv;
out vec4 vColour;
void main() {
    vUv = aUv;
    vColour = aColour;
    gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// The vertex colour tints the texture. The atlas is white with coverage in alpha, so text takes
// the vertex colour; a picture drawn with white keeps its own.
constexpr const char* FragmentBody = R"(
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColour;
out vec4 fragColour;
void main() {
    fragColour = vColour * texture(uTexture, vUv);
}
)";

/// The GL state the renderer changes, restored when it is done.
struct SavedState {
    SavedState() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        // Texture bindings belong to a unit, so unit 0, the one `Render` uses, is selected before
        // its binding is read.
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_SCISSOR_BOX, scissor);
        glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha);
        blend = glIsEnabled(GL_BLEND);
        cull = glIsEnabled(GL_CULL_FACE);
        depth = glIsEnabled(GL_DEPTH_TEST);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        scissorTest = glIsEnabled(GL_SCISSOR_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    }
    ~SavedState() {
        glUseProgram(static_cast<GLuint>(program));
        // Bound before the caller's unit is selected again, because the saved binding was read
        // from unit 0.
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        // Brings back the caller's index buffer as well, which is part of the vertex array; the
        // array buffer binding is not and needs its own call.
        glBindVertexArray(static_cast<GLuint>(vertexArray));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glBlendEquationSeparate(static_cast<GLenum>(blendEquationRgb), static_cast<GLenum>(blendEquationAlpha));
        glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                            static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
        Set(GL_BLEND, blend);
        Set(GL_CULL_FACE, cull);
        Set(GL_DEPTH_TEST, depth);
        Set(GL_STENCIL_TEST, stencil);
        Set(GL_SCISSOR_TEST, scissorTest);
        glDepthMask(depthMask);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    }
    static void Set(GLenum capability, GLboolean on) { on ? glEnable(capability) : glDisable(capability); }

    GLint program = 0, activeTexture = 0, texture = 0, vertexArray = 0, arrayBuffer = 0;
    GLint viewport[4] = {}, scissor[4] = {};
    GLint blendSrcRgb = 0, blendDstRgb = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
    GLint blendEquationRgb = 0, blendEquationAlpha = 0;
    GLboolean blend = GL_FALSE, cull = GL_FALSE, depth = GL_FALSE, stencil = GL_FALSE, scissorTest = GL_FALSE;
    GLboolean depthMask = GL_TRUE;
};

}  // namespace

// Builds the program for the chosen dialect and records the attribute layout, leaving the caller's
// vertex array and array buffer bound as before.
GuiRenderer::GuiRenderer(bool es) {
    _program = CompileProgram(VertexBody, FragmentBody, es ? ShaderDialect::Embedded : ShaderDialect::Desktop, "GUI");
    _projectionLocation = glGetUniformLocation(_program, "uProjection");
    _textureLocation = glGetUniformLocation(_program, "uTexture");

    GLint previousArray = 0, previousBuffer = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    glGenVertexArrays(1, &_vertexArray);
    glGenBuffers(1, &_vertexBuffer);
    glGenBuffers(1, &_indexBuffer);
    glBindVertexArray(_vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);  // remembered by the vertex array
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // With a buffer bound to GL_ARRAY_BUFFER, the pointer argument is a byte offset into that
    // buffer, hence the cast.
    const auto offset = [](std::size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), offset(offsetof(ImDrawVert, pos)));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), offset(offsetof(ImDrawVert, uv)));
    // ImGui packs a colour into four bytes; normalising maps 0 to 255 onto 0.0 to 1.0, so the
    // shader gets a plain vec4.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), offset(offsetof(ImDrawVert, col)));
    // The vertex array is switched away first, so that later index buffer bindings do not alter
    // the one set up here.
    glBindVertexArray(static_cast<GLuint>(previousArray));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previousBuffer));
}

GuiRenderer::~GuiRenderer() {
    DestroyTexture(_fontTexture);
    glDeleteBuffers(1, &_indexBuffer);
    glDeleteBuffers(1, &_vertexBuffer);
    glDeleteVertexArrays(1, &_vertexArray);
    glDeleteProgram(_program);
}

std::uint32_t GuiRenderer::CreateTexture(const unsigned char* rgba, int width, int height) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // No mipmaps are uploaded, and GL's default minifying filter expects them; without this the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows are read as tightly packed, whatever alignment or row length was set earlier: a 3 pixel
    // wide picture has 12 bytes per row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return texture;
}

void GuiRenderer::DestroyTexture(std::uint32_t texture) {
    if (texture != 0) glDeleteTextures(1, &texture);
}

void GuiRenderer::UploadFonts(ImFontAtlas& fonts) {
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Builds the atlas if that has not happened yet. The pixels belong to the atlas, so they must
    // be uploaded before `ClearTexData` frees them.
    fonts.GetTexDataAsRGBA32(&pixels, &width, &height);
    DestroyTexture(_fontTexture);
    _fontTexture = CreateTexture(pixels, width, height);
    // ImGui copies this id into the commands that draw text; `Render` casts it back to a texture
    // name.
    fonts.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(_fontTexture)));
    fonts.ClearTexData();  // the pixels live on the GPU now
}

void GuiRenderer::Render(const ImDrawData& data) {
    const int width = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x);
    const int height = static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y);
    // A minimised window can have no area; returning here leaves GL untouched.
    if (width <= 0 || height <= 0 || data.CmdListsCount == 0) return;

    // Lives until the function returns, so the caller's state comes back after the last draw.
    const SavedState saved;
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha uses a source factor of one so that coverage adds up properly: alpha 0.5 over an empty
    // target gives 0.5, where GL_SRC_ALPHA would give 0.25.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);

    // Draw pixels (top-left origin, y down) to clip space.
    const float left = data.DisplayPos.x, right = data.DisplayPos.x + data.DisplaySize.x;
    // For an 800 by 600 display at position (0, 0), x = 0 maps to -1 and x = 800 to 1, while y = 0
    // maps to 1 and y = 600 to -1. Dividing by `top - bottom`, which is negative, flips the y
    // axis.
    const float top = data.DisplayPos.y, bottom = data.DisplayPos.y + data.DisplaySize.y;
    // clang-format off
    const float projection[16] = {
        2.0f / (right - left), 0.0f, 0.0f, 0.0f,
        0.0f, 2.0f / (top - bottom), 0.0f, 0.0f,
        0.0f, 0.0f, -1.0f, 0.0f,
        (right + left) / (left - right), (top + bottom) / (bottom - top), 0.0f, 1.0f,
    };
    // clang-format on
    glUseProgram(_program);
    // The array is written column by column, with the translation in its last four values, so no
    // transposing is asked for.
    glUniformMatrix4fv(_projectionLocation, 1, GL_FALSE, projection);
    glUniform1i(_textureLocation, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(_vertexArray);
    // The vertex array does not restore this binding, and the `glBufferData` calls below fill
    // whatever is bound.
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);

    const ImVec2 origin = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    // Lists and their commands are drawn in order with the depth test off, so later ones cover
    // earlier ones.
    for (int list = 0; list < data.CmdListsCount; ++list) {
        const ImDrawList& commands = *data.CmdLists[list];
        // Streamed: the buffers are orphaned and refilled for every list.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(commands.VtxBuffer.Size) * sizeof(ImDrawVert),
                     commands.VtxBuffer.Data, GL_STREAM_DRAW);
        // Reaches `_indexBuffer` through the vertex array bound above.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(commands.IdxBuffer.Size) * sizeof(ImDrawIdx),
                     commands.IdxBuffer.Data, GL_STREAM_DRAW);
        for (const ImDrawCmd& command : commands.CmdBuffer) {
            if (command.UserCallback) {
                // `ImDrawCallback_ResetRenderState` is a marker value, not a function, and must
                // not be called.
                if (command.UserCallback != ImDrawCallback_ResetRenderState) command.UserCallback(&commands, &command);
                continue;
            }
            // `ClipRect` holds left, top, right and bottom in display coordinates; moving it by
            // the origin and scaling gives framebuffer pixels.
            const float x1 = (command.ClipRect.x - origin.x) * scale.x;
            const float y1 = (command.ClipRect.y - origin.y) * scale.y;
            const float x2 = (command.ClipRect.z - origin.x) * scale.x;
            const float y2 = (command.ClipRect.w - origin.y) * scale.y;
            // An empty rectangle shows nothing, and GL rejects a negative scissor size.
            if (x2 <= x1 || y2 <= y1) continue;
            // GL measures the scissor box from the bottom edge. With a height of 600, a clip from
            // y1 = 100 to y2 = 250 starts at 350 and is 150 high.
            glScissor(static_cast<GLint>(x1), static_cast<GLint>(static_cast<float>(height) - y2),
                      static_cast<GLsizei>(x2 - x1), static_cast<GLsizei>(y2 - y1));
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(command.GetTexID())));
            // `VtxOffset` is added to each index, which lets 16-bit indices reach past vertex
            // 65535 in a large list. `IdxOffset` counts indices, so it is turned into bytes: 300
            // two-byte indices make 600.
            glDrawElementsBaseVertex(
                GL_TRIANGLES, static_cast<GLsizei>(command.ElemCount),
                sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                reinterpret_cast<const void*>(static_cast<std::size_t>(command.IdxOffset) * sizeof(ImDrawIdx)),
                static_cast<GLint>(command.VtxOffset));
        }
    }
}

}  // namespace engine::sdl
