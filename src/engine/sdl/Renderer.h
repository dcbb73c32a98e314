#pragma once

#include <array>
#include <vector>

#include "engine/render/RenderList.h"
#include "engine/sdl/Shaders.h"
#include "engine/ui/ScreenCoordinates.h"

namespace engine::sdl {

/// Draws a frame's render list with OpenGL: the sky or the clear colour, the opaque meshes
/// (instanced per primitive kind, lit by the directional light with soft wrap-around shading, a
/// little rim light and distance fog), the round shadows, the transparent meshes in the list's
/// order, and the particles as camera-facing quads. Text and the screen UI are drawn by `Gui`.
/// Made, used and destroyed with the context it draws into current.
class Renderer {
public:
    /// Builds the meshes and programs; throws `std::runtime_error` when a shader fails.
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws `list` over the whole drawable of `window` (its pixel size sets the viewport).
    void Draw(const render::RenderList& list, const ui::WindowMetrics& window);

    /// The shading language the programs were compiled as.
    ShaderDialect Dialect() const { return _dialect; }

    /// The bodies of the programs the renderer compiles, for checking both dialects.
    struct ProgramSource {
        const char* Name;
        const char* Vertex;
        const char* Fragment;
    };
    static const std::vector<ProgramSource>& Programs();

private:
    struct Mesh {
        unsigned VertexArray = 0;
        unsigned Vertices = 0;
        unsigned Indices = 0;
        int IndexCount = 0;
    };

    void DrawSky(const render::RenderList& list, const Matrix4& viewProjection);
    void DrawMeshes(const std::vector<render::MeshItem>& items, std::size_t firstInstance);
    void DrawShadows(const render::RenderList& list);
    void DrawParticles(const render::RenderList& list);
    void UploadInstances(const render::RenderList& list);

    ShaderDialect _dialect;
    unsigned _meshProgram = 0;
    unsigned _skyProgram = 0;
    unsigned _shadowProgram = 0;
    unsigned _particleProgram = 0;
    std::array<Mesh, 7> _meshes{};
    unsigned _instanceBuffer = 0;
    unsigned _emptyVertexArray = 0;
    Mesh _disc;
    unsigned _discInstances = 0;
    Mesh _quad;
    unsigned _quadInstances = 0;
    std::vector<float> _scratch;
    Matrix4 _viewProjection{1.0f};
};

}  // namespace engine::sdl
