// Frame times of the window layer's renderer against a bare baseline drawing the same triangles.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/window_bench [--frames N] [--screenshot PATH]
//
// A scene of 5 figures (15 capsules and spheres each) and 300 objects at 540 x 960: the median
// and 99th percentile of the renderer's frame (draw, swap, and the wait for the GPU to finish),
// the time from the process's start to its first drawn frame, and, in the same run, the same
// triangles drawn from one static buffer with one draw call. See docs/performance.md.

#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sdl/OpenGl.h"
#include "engine/sdl/PrimitiveMeshes.h"
#include "engine/sdl/Renderer.h"
#include "engine/sdl/Screenshot.h"
#include "engine/sdl/Shaders.h"
#include "engine/sdl/Window.h"

namespace {

using engine::Color;
using engine::EulerDegrees;
using engine::Matrix4;
using engine::Vector3;
using engine::render::MeshItem;
using engine::render::PrimitiveKind;
using engine::render::RenderList;
using Clock = std::chrono::steady_clock;

/// Seconds since the process started, from the kernel's record of its start (10 ms steps).
double SecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field is the command name in parentheses and may itself hold spaces or a ')'.
    // Cutting after the last ')' and the space behind it makes the first word read field 3.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 22; ++i) fields >> field;  // field 22: the start time in clock ticks
    timespec now{};
    // The start time is counted from boot, so the clock must count from boot as well. A wall clock
    // would give a meaningless difference.
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double started = std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9 - started;
}

// Counts the cores this process may run on, which can be fewer than the machine has. Returns 0
// when the mask cannot be read.
int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 0;
}

MeshItem Part(PrimitiveKind kind, const Matrix4& world, const Vector3& size, const Color& colour) {
    MeshItem item;
    item.Kind = kind;
    item.World = world;
    item.Size = size;
    item.CornerRadius = 0.15f;
    item.Colour = colour;
    return item;
}

/// Five figures of 15 capsules and spheres on a track with 300 objects around them.
RenderList BenchScene() {
    RenderList list;
    list.HasCamera = true;
    list.Camera.Position = {0.0f, 7.0f, -9.0f};
    list.Camera.Rotation = EulerDegrees({30.0f, 0.0f, 0.0f});
    list.Camera.Sky = true;
    list.Fog = {true, {0.80f, 0.91f, 1.0f, 1.0f}, 25.0f, 80.0f};
    // The ground: centred at y = -0.25 and 0.5 high, its top lies at y = 0, the level the figures
    // and objects stand on.
    list.Opaque.push_back(Part(PrimitiveKind::Box, glm::translate(Matrix4(1.0f), {0.0f, -0.25f, 30.0f}),
                               {8.0f, 0.5f, 90.0f}, {0.55f, 0.85f, 0.45f, 1.0f}));
    const Color groups[] = {{1.0f, 0.45f, 0.7f, 1.0f},
                            {0.3f, 0.6f, 1.0f, 1.0f},
                            {0.65f, 0.4f, 0.95f, 1.0f},
                            {1.0f, 0.6f, 0.2f, 1.0f},
                            {0.35f, 0.85f, 0.4f, 1.0f}};
    for (int figure = 0; figure < 5; ++figure) {
        // The figures stand at x = -3, -1.5, 0, 1.5 and 3, with the second and fourth 1.5 further
        // along z.
        const Matrix4 base = glm::translate(
            Matrix4(1.0f), {-3.0f + 1.5f * static_cast<float>(figure), 0.0f, static_cast<float>(figure % 2) * 1.5f});
        const Color colour = groups[figure];
        // Places a part relative to its figure. The tilt, in degrees about the x axis, is applied
        // before the translation, so a part turns about its own centre and not about the figure's
        // feet.
        const auto at = [&](float x, float y, float z, float tilt = 0.0f) {
            return base * glm::translate(Matrix4(1.0f), {x, y, z}) *
                   glm::rotate(Matrix4(1.0f), glm::radians(tilt), Vector3(1.0f, 0.0f, 0.0f));
        };
        auto& parts = list.Opaque;
        parts.push_back(Part(PrimitiveKind::Sphere, at(0, 1.75f, 0), Vector3(0.5f), colour));         // head
        parts.push_back(Part(PrimitiveKind::Capsule, at(0, 1.2f, 0), {0.35f, 0.7f, 0.3f}, colour));   // torso
        parts.push_back(Part(PrimitiveKind::Sphere, at(0, 0.85f, 0), {0.32f, 0.2f, 0.28f}, colour));  // pelvis
        // Each side adds six parts. The factor mirrors x and also flips the tilt, so the left and
        // right limbs swing in opposite directions. With the three parts before the loop and the
        // one after it, a figure has 3 + 2 * 6 + 1 = 16 meshes, and the scene 1 + 5 * 16 + 300 =
        // 381.
        for (const float side : {-1.0f, 1.0f}) {
            parts.push_back(
                Part(PrimitiveKind::Capsule, at(side * 0.28f, 1.3f, 0, 30 * side), {0.12f, 0.4f, 0.12f}, colour));
            parts.push_back(
                Part(PrimitiveKind::Capsule, at(side * 0.3f, 0.95f, 0.1f, -40 * side), {0.11f, 0.38f, 0.11f}, colour));
            parts.push_back(Part(PrimitiveKind::Sphere, at(side * 0.3f, 0.75f, 0.2f), Vector3(0.12f), colour));  // hand
            parts.push_back(
                Part(PrimitiveKind::Capsule, at(side * 0.1f, 0.6f, 0, -25 * side), {0.14f, 0.45f, 0.14f}, colour));
            parts.push_back(
                Part(PrimitiveKind::Capsule, at(side * 0.1f, 0.22f, -0.05f, 15 * side), {0.13f, 0.42f, 0.13f}, colour));
            parts.push_back(
                Part(PrimitiveKind::Sphere, at(side * 0.1f, 0.03f, 0.05f), {0.15f, 0.08f, 0.22f}, colour));  // foot
        }
        parts.push_back(Part(PrimitiveKind::Sphere, at(0, 1.78f, 0.22f), {0.2f, 0.15f, 0.1f}, {1, 1, 1, 1}));  // mask
        // Column 3 of the matrix is its translation, so the shadow lies at the figure's base
        // point.
        list.Shadows.push_back({Vector3(base[3]), 0.45f, 0.5f});
    }
    // The fixed seed repeats the scene from run to run of one build. The standard fixes the
    // generator's sequence but not the distributions' results, so another standard library may
    // place the objects differently.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-3.5f, 3.5f), along(4.0f, 85.0f), unit(0.0f, 1.0f);
    const PrimitiveKind kinds[] = {PrimitiveKind::Box, PrimitiveKind::RoundedBox, PrimitiveKind::Cylinder,
                                   PrimitiveKind::Cone, PrimitiveKind::Sphere};
    for (int object = 0; object < 300; ++object) {
        // Cycling through the five kinds gives 60 objects of each.
        const PrimitiveKind kind = kinds[object % 5];
        const Vector3 size(0.4f + unit(random), 0.4f + unit(random), 0.4f + unit(random));
        // Half the height as y stands the object on the ground, and turning about the vertical
        // axis keeps it there.
        const Matrix4 world = glm::translate(Matrix4(1.0f), {across(random), size.y * 0.5f, along(random)}) *
                              glm::rotate(Matrix4(1.0f), unit(random) * 6.28f, Vector3(0.0f, 1.0f, 0.0f));
        list.Opaque.push_back(
            Part(kind, world, size,
                 {0.4f + 0.6f * unit(random), 0.3f + 0.7f * unit(random), 0.3f + 0.7f * unit(random), 1.0f}));
    }
    // Brings meshes of one kind together. Being stable, the sort keeps the order of creation
    // within a kind, so the list's order is fully determined.
    std::stable_sort(list.Opaque.begin(), list.Opaque.end(),
                     [](const MeshItem& a, const MeshItem& b) { return a.Kind < b.Kind; });
    return list;
}

/// The same triangles as `list`'s meshes, placed on the CPU into one static buffer of
/// position, normal and colour, drawn with one call.
class Baseline {
public:
    // Needs a current OpenGL context, so the window must exist first. Indices are expanded into
    // plain vertices here: a vertex shared by several triangles is stored once for each use, which
    // lets Draw manage with glDrawArrays and no index buffer.
    explicit Baseline(const RenderList& list) {
        std::vector<float> data;
        for (const MeshItem& item : list.Opaque) {
            const auto mesh = engine::sdl::BuildPrimitiveMesh(item.Kind);
            const auto shape = engine::sdl::ShapeOf(item);
            for (const std::uint32_t index : mesh.Indices) {
                const auto& vertex = mesh.Vertices[index];
                const Vector3 position(item.World * engine::Vector4(shape.Place(vertex), 1.0f));
                // The 3 x 3 part drops the translation, which must not move a direction. The
                // scene's World matrices hold only rotations and translations, so no inverse
                // transpose is needed; a World with uneven scaling would require one.
                const Vector3 normal = glm::normalize(glm::mat3(item.World) * shape.NormalOf(vertex));
                data.insert(data.end(), {position.x, position.y, position.z, normal.x, normal.y, normal.z,
                                         item.Colour.r, item.Colour.g, item.Colour.b});
            }
        }
        // Nine floats make a vertex: three each for position, normal and colour.
        _vertices = static_cast<GLsizei>(data.size() / 9);
        glGenVertexArrays(1, &_array);
        glBindVertexArray(_array);
        glGenBuffers(1, &_buffer);
        glBindBuffer(GL_ARRAY_BUFFER, _buffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_STATIC_DRAW);
        // Attributes 0, 1 and 2 start at bytes 0, 12 and 24 of a 36-byte vertex. The numbers must
        // match the layout locations in the vertex shader below.
        for (GLuint attribute = 0; attribute < 3; ++attribute) {
            glEnableVertexAttribArray(attribute);
            glVertexAttribPointer(attribute, 3, GL_FLOAT, GL_FALSE, 9 * sizeof(float),
                                  reinterpret_cast<const void*>(attribute * 3 * sizeof(float)));
        }
        _program = engine::sdl::CompileProgram(R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColour;
uniform mat4 uViewProjection;
out vec3 vColour;
void main() {
    vColour = aColour * (0.5 + 0.5 * max(dot(aNormal, vec3(0.3, 1.0, -0.4)), 0.0));
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)",
                                               R"(
in vec3 vColour;
layout(location = 0) out vec4 fragColour;
void main() { fragColour = vec4(vColour, 1.0); }
)",
                                               engine::sdl::CurrentShaderDialect(), "baseline");
        // Fixed once for the 540 x 960 portrait shape. The viewport in Draw follows the window's
        // real pixels, so a window of other proportions would stretch the picture.
        _viewProjection = list.Camera.Projection(540.0f / 960.0f) * list.Camera.View();
    }

    std::size_t Triangles() const { return static_cast<std::size_t>(_vertices) / 3; }

    // Sets the state it depends on in every frame, because the renderer has drawn in the same
    // context before it and may have left other settings.
    void Draw(const engine::ui::WindowMetrics& window) {
        glViewport(0, 0, static_cast<GLsizei>(window.Pixels.x), static_cast<GLsizei>(window.Pixels.y));
        glClearColor(0.8f, 0.9f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        // OpenGL takes counter-clockwise triangles as front faces by default. These meshes are
        // drawn with clockwise fronts, and with culling on the wrong setting would remove the
        // visible sides.
        glFrontFace(GL_CW);
        glUseProgram(_program);
        glUniformMatrix4fv(glGetUniformLocation(_program, "uViewProjection"), 1, GL_FALSE,
                           glm::value_ptr(_viewProjection));
        glBindVertexArray(_array);
        glDrawArrays(GL_TRIANGLES, 0, _vertices);
    }

private:
    GLuint _array = 0;
    GLuint _buffer = 0;
    GLuint _program = 0;
    GLsizei _vertices = 0;
    Matrix4 _viewProjection{1.0f};
};

// Both values are in milliseconds.
struct Figures {
    double Median;
    double P99;
};

/// Times `frames` frames of `draw` followed by a swap and a wait for the GPU, in milliseconds.
Figures TimeFrames(engine::sdl::Window& window, int frames, const std::function<void()>& draw) {
    // Ten untimed frames absorb one-time costs of the first draws, which would otherwise show up
    // in the 99th percentile.
    for (int warm = 0; warm < 10; ++warm) {
        draw();
        window.Swap();
        glFinish();
    }
    std::vector<double> times;
    for (int frame = 0; frame < frames; ++frame) {
        const auto start = Clock::now();
        draw();
        window.Swap();
        // Without this wait the clock could stop while the GPU still has work queued, and the time
        // would cover little more than issuing the commands.
        glFinish();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // Picks a sorted sample without interpolating: of 300 times, the median is index 150 and the
    // 99th percentile index 297. The limit keeps the index inside the list, which must not be
    // empty, as size() - 1 would wrap around.
    const auto at = [&](double fraction) {
        return times[std::min(times.size() - 1,
                              static_cast<std::size_t>(fraction * static_cast<double>(times.size())))];
    };
    return {at(0.5), at(0.99)};
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--frames" && i + 1 < argc) {
            // atoi gives 0 for text that is not a number. Raising the value to at least 1 keeps
            // TimeFrames from indexing an empty list.
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--screenshot" && i + 1 < argc) {
            screenshot = argv[++i];
        } else {
            std::fprintf(stderr, "usage: window_bench [--frames N] [--screenshot PATH]\n");
            return 2;
        }
    }
    try {
        // With vertical sync on, the swap would wait for the display and hide the cost of drawing.
        // The window is declared before the renderer and the baseline, so it is destroyed after
        // them.
        engine::sdl::Window window(engine::sdl::WindowOptions{.Title = "window_bench", .VSync = false});
        engine::sdl::Renderer renderer;
        const RenderList scene = BenchScene();
        renderer.Draw(scene, window.Metrics());
        // Read before the swap, because the back buffer's contents are undefined after it.
        if (!screenshot.empty()) engine::sdl::SavePng(engine::sdl::ReadPixels(), screenshot);
        window.Swap();
        glFinish();
        // Taken once the GPU has finished, so it covers start-up, scene building and the first
        // draw, and with --screenshot also the saving of the picture.
        const double firstFrame = SecondsSinceProcessStart();

        const auto metrics = window.Metrics();
        const Figures rendered = TimeFrames(window, frames, [&] { renderer.Draw(scene, metrics); });
        // Built only after the renderer has been timed, so that its buffer upload and shader
        // compilation stay out of the renderer's figures.
        Baseline baseline(scene);
        const Figures bare = TimeFrames(window, frames, [&] { baseline.Draw(metrics); });

        // glGetString can return null, which must not reach a %s, hence the "?" in the output.
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        std::printf("build_type: %s\n", OVANDREL_BENCH_BUILD_TYPE);
        std::printf(
            "renderer: %s; %d usable cores; %.0f x %.0f pixels, %d samples; %zu meshes, %zu triangles; %d frames\n",
            version ? version : "?", UsableCores(), metrics.Pixels.x, metrics.Pixels.y, window.Samples(),
            scene.Opaque.size(), baseline.Triangles(), frames);
        std::printf("start to first frame: %.0f ms\n", firstFrame * 1000.0);
        std::printf("renderer frame: median %.2f ms, p99 %.2f ms\n", rendered.Median, rendered.P99);
        std::printf("baseline frame: median %.2f ms, p99 %.2f ms\n", bare.Median, bare.P99);
        // Above 1 the renderer is slower than the bare draw: medians of 3 ms and 1.5 ms print
        // 2.00.
        std::printf("median ratio to the baseline: %.2f\n", rendered.Median / bare.Median);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "window_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
