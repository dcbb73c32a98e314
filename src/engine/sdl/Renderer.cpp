/*
 * Turns a render list into OpenGL draw calls. The constructor compiles four programs and uploads
 * static meshes once; after that a frame only streams per-instance floats and issues instanced
 * draws. `Draw` fixes the order: clear, sky, opaque meshes, then with blending on and depth writes
 * off the shadows, transparent meshes and particles. Mesh instances of both lists go to the GPU in
 * one upload before the first mesh draw, which frees `_scratch` for the shadow and particle passes
 * to refill. The passes lean on GL state and on `_viewProjection` set by `Draw`, so they cannot be
 * reordered or called alone.
 */
#include "engine/sdl/Renderer.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/sdl/OpenGl.h"
#include "engine/sdl/PrimitiveMeshes.h"

namespace engine::sdl {

using render::MeshItem;
using render::PrimitiveKind;
using render::RenderList;

namespace {

// Meshes: the primitive's vertex (placed by the instance's shape), lit by the directional light
// with wrap-around (half-Lambert) shading squared for a soft falloff, filling what the ambient
// light leaves so lit faces keep their saturated colour, a rim at the silhouette,
// and linear fog by distance. The soft light varies slowly over a face, so it is worked out per
// vertex: the fragments only pass the colour on, as cheap as flat colour on a software renderer.
constexpr const char* MeshVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aRound;
layout(location = 2) in vec3 aNormal;
layout(location = 3) in vec4 iWorld0;
layout(location = 4) in vec4 iWorld1;
layout(location = 5) in vec4 iWorld2;
layout(location = 6) in vec4 iWorld3;
layout(location = 7) in vec4 iInner;
layout(location = 8) in vec4 iRound;
layout(location = 9) in vec4 iNormalScale;
layout(location = 10) in vec4 iColour;
uniform mat4 uViewProjection;
uniform vec3 uLightDirection;
uniform vec3 uLightColour;
uniform vec3 uAmbient;
uniform vec3 uCamera;
uniform vec3 uFogColour;
uniform vec3 uFog;
out vec4 vColour;
void main() {
    mat4 world = mat4(iWorld0, iWorld1, iWorld2, iWorld3);
    vec4 position = world * vec4(aPosition * iInner.xyz + aRound * iRound.xyz, 1.0);
    vec3 colour = iColour.rgb;
    if (iInner.w > 0.5) {
        vec3 normal = normalize(mat3(world) * normalize(aNormal / iNormalScale.xyz));
        float wrap = dot(normal, -uLightDirection) * 0.5 + 0.5;
        vec3 toCamera = normalize(uCamera - position.xyz);
        float rim = pow(1.0 - clamp(dot(normal, toCamera), 0.0, 1.0), 3.0) * 0.35;
        // The light fills what the ambient leaves, so a face turned to it shows its own colour
        // rather than a washed-out one.
        vec3 light = uAmbient + (vec3(1.0) - uAmbient) * uLightColour * (wrap * wrap);
        colour = colour * light + rim * uLightColour * (0.5 + 0.5 * colour);
    }
    float fog = uFog.z * clamp((distance(uCamera, position.xyz) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    vColour = vec4(mix(colour, uFogColour, fog), iColour.a);
    gl_Position = uViewProjection * position;
}
)";

constexpr const char* MeshFragmentShader = R"(
in vec4 vColour;
layout(location = 0) out vec4 fragColour;
void main() { fragColour = vColour; }
)";

// The sky: one triangle over the whole viewport at the far plane, coloured by how far above
// the horizon each pixel's view ray points (the ray, unnormalised, is linear across the screen).
constexpr const char* SkyVertexShader = R"(
uniform mat4 uInverseViewProjection;
out vec3 vRay;
void main() {
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    vec4 nearPoint = uInverseViewProjection * vec4(corner, -1.0, 1.0);
    vec4 farPoint = uInverseViewProjection * vec4(corner, 1.0, 1.0);
    vRay = farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w;
    gl_Position = vec4(corner, 1.0, 1.0);
}
)";

// The ray is normalised per pixel because interpolation changes its length. At or below the
// horizon (y <= 0) the colour is purely `uSkyBottom`, from y = 0.55 up purely `uSkyTop`, and at y
// = 0.275 an even mix.
constexpr const char* SkyFragmentShader = R"(
in vec3 vRay;
uniform vec3 uSkyTop;
uniform vec3 uSkyBottom;
layout(location = 0) out vec4 fragColour;
void main() {
    fragColour = vec4(mix(uSkyBottom, uSkyTop, smoothstep(0.0, 0.55, normalize(vRay).y)), 1.0);
}
)";

// Round shadows: a disc lying on its surface, dark in the middle and soft at the rim.
constexpr const char* ShadowVertexShader = R"(
layout(location = 0) in vec2 aDisc;
layout(location = 1) in vec4 iCentreRadius;
layout(location = 2) in float iOpacity;
uniform mat4 uViewProjection;
uniform vec3 uCamera;
uniform vec3 uFog;
out vec2 vDisc;
out float vOpacity;
void main() {
    vec3 world = iCentreRadius.xyz + vec3(aDisc.x * iCentreRadius.w, 0.01, aDisc.y * iCentreRadius.w);
    float fog = uFog.z * clamp((distance(uCamera, world) - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    vDisc = aDisc;
    vOpacity = iOpacity * (1.0 - fog);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Opacity is full out to 0.45 of the radius, half at 0.725 and zero at the rim, so the straight
// edges of the disc's polygon do not show.
constexpr const char* ShadowFragmentShader = R"(
in vec2 vDisc;
in float vOpacity;
layout(location = 0) out vec4 fragColour;
void main() {
    float edge = 1.0 - smoothstep(0.45, 1.0, length(vDisc));
    fragColour = vec4(0.08, 0.06, 0.18, vOpacity * edge);
}
)";

// Particles: squares turned to the camera, rounded off.
constexpr const char* ParticleVertexShader = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCentreSize;
layout(location = 2) in vec4 iColour;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColour;
void main() {
    vec3 world = iCentreSize.xyz + (aCorner.x * uRight + aCorner.y * uUp) * iCentreSize.w;
    vCorner = aCorner;
    vColour = iColour;
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// `vCorner` runs from -0.5 to 0.5, so the fade ends on the circle that just fits the square; the
// corners, about 0.71 from the middle, are fully transparent.
constexpr const char* ParticleFragmentShader = R"(
in vec2 vCorner;
in vec4 vColour;
layout(location = 0) out vec4 fragColour;
void main() {
    float edge = 1.0 - smoothstep(0.35, 0.5, length(vCorner));
    fragColour = vec4(vColour.rgb, vColour.a * edge);
}
)";

// The floats of one mesh instance: the world matrix, the inner size (and whether lit), the
// round scale, the normal scale, the colour.
constexpr int InstanceFloats = 16 + 4 + 4 + 4 + 4;
// 32 floats, 128 bytes. The shader's inputs 3 to 10, `PointMeshInstances` and the insert order in
// `UploadInstances` all rely on this layout and must change together.
constexpr GLsizei InstanceStride = InstanceFloats * sizeof(float);

// A name the linked program does not use gives -1, and OpenGL silently ignores a uniform set at
// -1, so a misspelt name shows up only as wrong output.
GLint Uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

// `glUniform3f` writes to the program in use, not to `program`, so `program` must already be
// current.
void SetVector(GLuint program, const char* name, const Vector3& value) {
    glUniform3f(Uniform(program, name), value.x, value.y, value.z);
}

// Drops alpha, for the uniforms the shaders declare as `vec3`.
Vector3 Rgb(const Color& colour) { return {colour.r, colour.g, colour.b}; }

/// Binds the instance attributes of the mesh program at `firstInstance` of the bound buffer.
void PointMeshInstances(std::size_t firstInstance) {
    // The instanced draw call takes no first instance, so the start is built into the attribute
    // offsets: instance 3 begins at byte 3 * 128 = 384.
    const std::size_t base = firstInstance * InstanceStride;
    // Eight vec4 columns fill locations 3 to 10: four for the world matrix, then inner size, round
    // scale, normal scale and colour. The last one starts 112 bytes into the instance.
    for (GLuint column = 0; column < 8; ++column) {
        glVertexAttribPointer(3 + column, 4, GL_FLOAT, GL_FALSE, InstanceStride,
                              reinterpret_cast<const void*>(base + column * 4 * sizeof(float)));
    }
}

// Leaves the new vertex array and its vertex buffer bound, so the caller can describe the
// attributes of `Vertex` straight away. The vertex array remembers the index buffer, which is why
// the draws bind only the vertex array.
template <typename Vertex>
void UploadMesh(GLuint& vertexArray, GLuint& vertices, GLuint& indices, const std::vector<Vertex>& data,
                const std::vector<std::uint32_t>& order) {
    glGenVertexArrays(1, &vertexArray);
    glGenBuffers(1, &vertices);
    glGenBuffers(1, &indices);
    glBindVertexArray(vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(Vertex)), data.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(order.size() * sizeof(std::uint32_t)), order.data(),
                 GL_STATIC_DRAW);
}

/// A per-instance buffer of `floats`-float attributes starting at `location`, one vec4 each
/// except a trailing scalar when `floats` is not a multiple of 4.
GLuint InstanceAttributes(GLuint location, int floats) {
    // Attributes are recorded in whichever vertex array is bound, so this must follow the
    // `UploadMesh` call it belongs to. With 5 floats from location 1, location 1 gets four floats
    // at byte 0, location 2 gets one at byte 16, and the stride is 20. The buffer has no storage
    // until a draw fills it.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizei stride = floats * static_cast<GLsizei>(sizeof(float));
    for (int offset = 0; offset < floats; offset += 4, ++location) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, std::min(4, floats - offset), GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(static_cast<std::size_t>(offset) * sizeof(float)));
        // A divisor of 1 advances the attribute once per instance instead of once per vertex.
        glVertexAttribDivisor(location, 1);
    }
    return buffer;
}

}  // namespace

// Repeats the name and source pairs the constructor compiles; a program added there has to be
// listed here too.
const std::vector<Renderer::ProgramSource>& Renderer::Programs() {
    static const std::vector<ProgramSource> programs = {
        {"mesh", MeshVertexShader, MeshFragmentShader},
        {"sky", SkyVertexShader, SkyFragmentShader},
        {"shadow", ShadowVertexShader, ShadowFragmentShader},
        {"particle", ParticleVertexShader, ParticleFragmentShader},
    };
    return programs;
}

// `_dialect` is set before the body because each `CompileProgram` call takes it.
Renderer::Renderer() : _dialect(CurrentShaderDialect()) {
    _meshProgram = CompileProgram(MeshVertexShader, MeshFragmentShader, _dialect, "mesh");
    _skyProgram = CompileProgram(SkyVertexShader, SkyFragmentShader, _dialect, "sky");
    _shadowProgram = CompileProgram(ShadowVertexShader, ShadowFragmentShader, _dialect, "shadow");
    _particleProgram = CompileProgram(ParticleVertexShader, ParticleFragmentShader, _dialect, "particle");

    glGenBuffers(1, &_instanceBuffer);
    // The array index is the numeric value of the `PrimitiveKind`, and `DrawMeshes` looks meshes
    // up the same way, so the kinds must run from 0 without gaps and match the size of `_meshes`.
    for (std::size_t kind = 0; kind < _meshes.size(); ++kind) {
        const MeshData data = BuildPrimitiveMesh(static_cast<PrimitiveKind>(kind));
        Mesh& mesh = _meshes[kind];
        UploadMesh(mesh.VertexArray, mesh.Vertices, mesh.Indices, data.Vertices, data.Indices);
        mesh.IndexCount = static_cast<int>(data.Indices.size());
        const GLsizei stride = sizeof(MeshVertex);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(MeshVertex, Position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(MeshVertex, Round)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(MeshVertex, Normal)));
        // Attributes 0 to 2 have already captured the mesh's own vertex buffer. Binding the
        // instance buffer now makes 3 to 10 read from it; all the kinds share this one buffer.
        glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
        for (GLuint location = 3; location <= 10; ++location) {
            glEnableVertexAttribArray(location);
            glVertexAttribDivisor(location, 1);
        }
        PointMeshInstances(0);
    }

    // A disc of unit radius for the shadows, a fan around its centre, facing +y.
    {
        // Index 0 is the centre and index i + 1 is rim point i. Vertices are (x, z) pairs, which
        // the shadow shader spreads over the ground plane.
        std::vector<Vector2> disc{{0.0f, 0.0f}};
        std::vector<std::uint32_t> order;
        constexpr int Segments = 32;
        // Runs to `Segments` inclusive: the 33rd rim point falls on the first, closing the fan
        // without wrapping an index.
        for (int i = 0; i <= Segments; ++i) {
            const float angle = 6.2831853f * static_cast<float>(i) / Segments;
            disc.emplace_back(std::cos(angle), std::sin(angle));
            // Point 0 has no predecessor to form a triangle with. For i = 1 the triangle is 0, 2,
            // 1; that order makes it counter-clockwise seen from above, so back-face culling keeps
            // the upper side.
            if (i > 0)
                order.insert(order.end(), {0u, static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(i)});
        }
        UploadMesh(_disc.VertexArray, _disc.Vertices, _disc.Indices, disc, order);
        _disc.IndexCount = static_cast<int>(order.size());
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), nullptr);
        // Five floats per shadow: centre and radius in location 1, opacity in location 2.
        _discInstances = InstanceAttributes(1, 5);
    }
    // A square of unit side for the particles.
    {
        // Corners lie half a unit from the middle on each axis, so a particle's `Size` is its full
        // side, not a radius.
        const std::vector<Vector2> quad{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        const std::vector<std::uint32_t> order{0, 1, 2, 0, 2, 3};
        UploadMesh(_quad.VertexArray, _quad.Vertices, _quad.Indices, quad, order);
        _quad.IndexCount = 6;
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), nullptr);
        // Eight floats per particle: centre and size in location 1, colour in location 2.
        _quadInstances = InstanceAttributes(1, 8);
    }
    // Core-profile OpenGL refuses to draw without a vertex array bound, even when the shader reads
    // no attributes, as in the sky pass.
    glGenVertexArrays(1, &_emptyVertexArray);
    glBindVertexArray(0);
}

Renderer::~Renderer() {
    // Entries of `_meshes` are spelled out one by one, so a new primitive kind needs its own entry
    // here.
    for (Mesh* mesh :
         {&_meshes[0], &_meshes[1], &_meshes[2], &_meshes[3], &_meshes[4], &_meshes[5], &_meshes[6], &_disc, &_quad}) {
        glDeleteVertexArrays(1, &mesh->VertexArray);
        glDeleteBuffers(1, &mesh->Vertices);
        glDeleteBuffers(1, &mesh->Indices);
    }
    const GLuint buffers[] = {_instanceBuffer, _discInstances, _quadInstances};
    glDeleteBuffers(3, buffers);
    glDeleteVertexArrays(1, &_emptyVertexArray);
    for (const GLuint program : {_meshProgram, _skyProgram, _shadowProgram, _particleProgram}) glDeleteProgram(program);
}

void Renderer::Draw(const RenderList& list, const ui::WindowMetrics& window) {
    const auto width = static_cast<GLsizei>(std::lround(window.Pixels.x));
    const auto height = static_cast<GLsizei>(std::lround(window.Pixels.y));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    // `glClear` obeys the scissor test and the write masks, so whatever earlier drawing left
    // behind has to be reset before the clear.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const render::CameraItem camera = list.HasCamera ? list.Camera : render::CameraItem{};
    glClearColor(camera.ClearColour.r, camera.ClearColour.g, camera.ClearColour.b, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Without a camera the frame ends here, cleared to the default camera's colour.
    if (!list.HasCamera) return;

    // A window without height would otherwise divide by zero.
    const float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    _viewProjection = camera.Projection(aspect) * camera.View();
    if (camera.Sky) DrawSky(list, _viewProjection);

    // Set after the sky, since `DrawSky` turns depth testing and culling off and does not turn
    // them back on.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // The camera's projection shows faces wound counter-clockwise from outside as clockwise.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);

    // Must come before both `DrawMeshes` calls and before `DrawShadows`, which overwrites
    // `_scratch`.
    UploadInstances(list);
    glUseProgram(_meshProgram);
    glUniformMatrix4fv(Uniform(_meshProgram, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(_viewProjection));
    // Normalising a zero vector would give NaN and spoil the shading of every lit mesh, so a
    // direction without length becomes straight down.
    const Vector3 direction =
        glm::length(list.Light.Direction) > 1e-6f ? glm::normalize(list.Light.Direction) : Vector3(0.0f, -1.0f, 0.0f);
    SetVector(_meshProgram, "uLightDirection", direction);
    SetVector(_meshProgram, "uLightColour", Rgb(list.Light.Colour) * list.Light.Intensity);
    SetVector(_meshProgram, "uAmbient", Rgb(list.Light.Ambient));
    SetVector(_meshProgram, "uCamera", camera.Position);
    SetVector(_meshProgram, "uFogColour", Rgb(list.Fog.Colour));
    // The third component switches fog: 0 cancels the factor in the shader. With start 20 and end
    // 60, a point 30 away is (30 - 20) / 40 = 25% fog.
    SetVector(_meshProgram, "uFog", {list.Fog.Start, list.Fog.End, list.Fog.Enabled ? 1.0f : 0.0f});
    DrawMeshes(list.Opaque, 0);

    glEnable(GL_BLEND);
    // Alpha uses its own factors so that blending keeps an opaque target opaque: 0.25 drawn over 1
    // gives 0.25 + 1 * 0.75 = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still hidden by opaque ones but write no depth themselves, so they
    // cannot cut out what is blended after them.
    glDepthMask(GL_FALSE);
    DrawShadows(list);
    // `DrawShadows` may have switched programs. The mesh uniforms need no second setting, as each
    // program keeps its own values.
    glUseProgram(_meshProgram);
    DrawMeshes(list.Transparent, list.Opaque.size());
    DrawParticles(list);

    // The depth mask, blending, culling, depth test and winding are put back for whatever draws
    // next with this context.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
    glUseProgram(0);
}

void Renderer::DrawSky(const RenderList& list, const Matrix4& viewProjection) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(_skyProgram);
    // Takes the screen corners back to world space, where far point minus near point is the view
    // ray.
    const Matrix4 inverse = glm::inverse(viewProjection);
    glUniformMatrix4fv(Uniform(_skyProgram, "uInverseViewProjection"), 1, GL_FALSE, glm::value_ptr(inverse));
    SetVector(_skyProgram, "uSkyTop", Rgb(list.Camera.SkyTop));
    SetVector(_skyProgram, "uSkyBottom", Rgb(list.Camera.SkyBottom));
    glBindVertexArray(_emptyVertexArray);
    // The shader makes the corners from the vertex number: (-1, -1), (3, -1) and (-1, 3), one
    // triangle that covers the whole clip square.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Opaque meshes need depth writes again.
    glDepthMask(GL_TRUE);
}

void Renderer::UploadInstances(const RenderList& list) {
    // Clearing keeps the vector's capacity, so later frames reuse the memory.
    _scratch.clear();
    _scratch.reserve((list.Opaque.size() + list.Transparent.size()) * InstanceFloats);
    // Opaque items come first, so transparent item i is instance `Opaque.size() + i`; with 5
    // opaque items, transparent item 2 is instance 7. `Draw` passes that offset on.
    for (const auto* items : {&list.Opaque, &list.Transparent}) {
        for (const MeshItem& item : *items) {
            const PrimitiveShape shape = ShapeOf(item);
            // glm stores matrices by column, so the 16 floats land as the four columns the shader
            // rebuilds.
            const float* world = glm::value_ptr(item.World);
            _scratch.insert(_scratch.end(), world, world + 16);
            // The fourth float carries the lit flag, which the shader compares with 0.5. In the
            // next two rows it is only padding to a full vec4.
            _scratch.insert(_scratch.end(), {shape.Inner.x, shape.Inner.y, shape.Inner.z, item.Lit ? 1.0f : 0.0f});
            _scratch.insert(_scratch.end(), {shape.RoundScale.x, shape.RoundScale.y, shape.RoundScale.z, 0.0f});
            _scratch.insert(_scratch.end(), {shape.NormalScale.x, shape.NormalScale.y, shape.NormalScale.z, 0.0f});
            _scratch.insert(_scratch.end(), {item.Colour.r, item.Colour.g, item.Colour.b, item.Colour.a});
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    // A fresh store every frame, so the driver need not wait for the last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_scratch.size() * sizeof(float)), _scratch.data(),
                 GL_STREAM_DRAW);
}

void Renderer::DrawMeshes(const std::vector<MeshItem>& items, std::size_t firstInstance) {
    // Runs of one kind are drawn with one instanced call; the opaque list comes grouped as the
    // world holds it, the transparent one in its back-to-front order, which runs keep.
    glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer);
    // Kinds A A B A make three runs of 2, 1 and 1. An empty list draws nothing.
    std::size_t start = 0;
    while (start < items.size()) {
        std::size_t end = start + 1;
        while (end < items.size() && items[end].Kind == items[start].Kind) ++end;
        const Mesh& mesh = _meshes[static_cast<std::size_t>(items[start].Kind)];
        glBindVertexArray(mesh.VertexArray);
        // Repoints the bound vertex array at the run's first instance. It reads the buffer bound
        // before the loop, a binding that changing vertex arrays leaves alone.
        PointMeshInstances(firstInstance + start);
        glDrawElementsInstanced(GL_TRIANGLES, mesh.IndexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(end - start));
        start = end;
    }
}

void Renderer::DrawShadows(const RenderList& list) {
    // Returning early leaves the program unchanged and avoids an empty upload.
    if (list.Shadows.empty()) return;
    _scratch.clear();
    for (const render::ShadowItem& shadow : list.Shadows) {
        // The order must match the five floats given to `InstanceAttributes` for the disc.
        _scratch.insert(_scratch.end(), {shadow.Center.x, shadow.Center.y, shadow.Center.z, shadow.Radius,
                                         std::clamp(shadow.Opacity, 0.0f, 1.0f)});
    }
    glBindBuffer(GL_ARRAY_BUFFER, _discInstances);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_scratch.size() * sizeof(float)), _scratch.data(),
                 GL_STREAM_DRAW);
    glUseProgram(_shadowProgram);
    glUniformMatrix4fv(Uniform(_shadowProgram, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(_viewProjection));
    SetVector(_shadowProgram, "uCamera", list.Camera.Position);
    SetVector(_shadowProgram, "uFog", {list.Fog.Start, list.Fog.End, list.Fog.Enabled ? 1.0f : 0.0f});
    // Pulled towards the camera in depth as well as lifted, so a disc never fights its surface.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    glBindVertexArray(_disc.VertexArray);
    glDrawElementsInstanced(GL_TRIANGLES, _disc.IndexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(list.Shadows.size()));
    // Left on, the offset would also shift the transparent meshes drawn next.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::DrawParticles(const RenderList& list) {
    if (list.Particles.empty()) return;
    _scratch.clear();
    for (const Billboard& particle : list.Particles) {
        // Particles are blended in list order; nothing here sorts them.
        _scratch.insert(_scratch.end(), {particle.Position.x, particle.Position.y, particle.Position.z, particle.Size,
                                         particle.Colour.r, particle.Colour.g, particle.Colour.b, particle.Colour.a});
    }
    glBindBuffer(GL_ARRAY_BUFFER, _quadInstances);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_scratch.size() * sizeof(float)), _scratch.data(),
                 GL_STREAM_DRAW);
    glUseProgram(_particleProgram);
    glUniformMatrix4fv(Uniform(_particleProgram, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(_viewProjection));
    // The camera's own right and up axes in world space, so each square lies parallel to the image
    // plane.
    SetVector(_particleProgram, "uRight", list.Camera.Rotation * Vector3(1.0f, 0.0f, 0.0f));
    SetVector(_particleProgram, "uUp", list.Camera.Rotation * Vector3(0.0f, 1.0f, 0.0f));
    // Not restored here: `Draw` runs this pass last and switches culling off afterwards anyway.
    glDisable(GL_CULL_FACE);
    glBindVertexArray(_quad.VertexArray);
    glDrawElementsInstanced(GL_TRIANGLES, _quad.IndexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(list.Particles.size()));
}

}  // namespace engine::sdl
