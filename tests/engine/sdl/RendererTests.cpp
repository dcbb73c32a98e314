/*
 * Draws small scenes into a hidden window, reads the frame back and compares single pixels with
 * expected colours. A drawing test fills a RenderList by hand, or has BuildRenderList fill it from
 * a World, and hands it to the fixture's Draw, which returns the frame as an Image. Fixed spots
 * are read by pixel index, while points of the scene go through PixelOf, which repeats the
 * camera's projection on the CPU. The shader and screenshot tests at the end use the window's
 * OpenGL context directly. Where no window can be opened, the tests skip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/sdl/OpenGl.h"
#include "engine/sdl/Renderer.h"
#include "engine/sdl/Screenshot.h"
#include "engine/sdl/Shaders.h"
#include "engine/sdl/TestWindow.h"
#include "support/TempFolder.h"

namespace {

using engine::Color;
using engine::EulerDegrees;
using engine::Matrix4;
using engine::Vector3;
using engine::render::MeshItem;
using engine::render::PrimitiveKind;
using engine::render::RenderList;
using engine::sdl::Image;
using engine::sdl::Renderer;

constexpr Color Red{1.0f, 0.0f, 0.0f, 1.0f};
constexpr Color White{1.0f, 1.0f, 1.0f, 1.0f};
// The two sky colours are 0.7 apart in red, so a check with a tolerance of 0.05 cannot mistake one
// for the other.
constexpr Color SkyTop{0.2f, 0.5f, 0.95f, 1.0f};
constexpr Color SkyBottom{0.9f, 0.95f, 0.6f, 1.0f};

/// How far apart two colours are: the largest difference of a colour channel.
float Distance(const Color& a, const Color& b) {
    // Alpha is left out. SkyTop against SkyBottom gives max(0.7, 0.45, 0.35) = 0.7.
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// A plain mean with no weighting for the eye, so pure red counts as 0.33. It serves to compare two
// shots of the same surface, not different hues.
float Brightness(const Color& c) { return (c.r + c.g + c.b) / 3.0f; }

// The world matrix holds just the position; the size travels separately in the item. Fields not
// set here, such as Lit, keep their defaults, and a test that needs another value changes the
// returned item.
MeshItem Mesh(PrimitiveKind kind, const Vector3& position, const Vector3& size, const Color& colour) {
    MeshItem item;
    item.Kind = kind;
    item.World = glm::translate(Matrix4(1.0f), position);
    item.Size = size;
    item.Colour = colour;
    return item;
}

/// A camera 5 units before the origin looking at it along +z, over a two-colour sky, with the
/// light falling along +z onto the faces turned to the camera.
RenderList SkyScene() {
    RenderList list;
    list.HasCamera = true;
    list.Camera.Position = {0.0f, 0.0f, -5.0f};
    list.Camera.Rotation = engine::IdentityRotation();
    list.Camera.FieldOfView = 60.0f;
    list.Camera.Sky = true;
    list.Camera.SkyTop = SkyTop;
    list.Camera.SkyBottom = SkyBottom;
    list.Light.Direction = {0.0f, 0.0f, 1.0f};
    return list;
}

/// A hidden window with a renderer in it.
class RendererTest : public testing::Test {
protected:
    // The window comes first because the renderer's OpenGL calls need its context. GTEST_SKIP
    // returns from here, and GoogleTest then leaves out the test body, so no test sees a null
    // renderer.
    void SetUp() override {
        std::string whyNot;
        _window = testsupport::OpenHiddenWindow(Width, Height, whyNot);
        if (!_window) GTEST_SKIP() << whyNot;
        _renderer = std::make_unique<Renderer>();
    }

    /// Draws `list` and reads the frame back.
    Image Draw(const RenderList& list) {
        // The error check covers the whole draw, and the pixels are read straight afterwards,
        // before another draw can replace them.
        _renderer->Draw(list, _window->Metrics());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return engine::sdl::ReadPixels();
    }

    /// The pixel (from the top-left) where `list`'s camera shows `world`.
    static std::pair<int, int> PixelOf(const RenderList& list, const Vector3& world, const Image& image) {
        // Projection and view take the point to clip space, and dividing by w gives -1..1 on both
        // axes. Nothing is clamped, so the point must lie in front of the camera and inside the
        // view. Example: (0, 0.5, -0.5) in SkyScene is 4.5 units away, so its y is 0.5 / (4.5 *
        // tan 30°) = 0.19.
        const auto clip = list.Camera.Projection(static_cast<float>(image.Width) / static_cast<float>(image.Height)) *
                          list.Camera.View() * engine::Vector4(world, 1.0f);
        const float x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(image.Width);
        // Flipped, because y grows upwards in clip space while the image counts rows from the top:
        // 0.19 becomes (0.5 - 0.096) * 320, which is row 129.
        const float y = (0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(image.Height);
        return {static_cast<int>(x), static_cast<int>(y)};
    }

    static Color At(const Image& image, std::pair<int, int> pixel) { return image.At(pixel.first, pixel.second); }

    // Tests index the image with these numbers although the window is asked for in points, so they
    // rely on one pixel per point; the first test asserts that.
    static constexpr int Width = 180;
    static constexpr int Height = 320;
    // Declared before the renderer so that it is destroyed after it: the renderer can still
    // release its OpenGL objects while the context exists.
    std::unique_ptr<engine::sdl::Window> _window;
    std::unique_ptr<Renderer> _renderer;
};

TEST_F(RendererTest, ARedBoxInTheCentreUnderTheSky) {
    RenderList list = SkyScene();
    list.Opaque.push_back(Mesh(PrimitiveKind::Box, {0.0f, 0.0f, 0.0f}, Vector3(1.0f), Red));
    const Image image = Draw(list);
    ASSERT_EQ(image.Width, Width);
    ASSERT_EQ(image.Height, Height);

    const Color centre = image.At(Width / 2, Height / 2);
    // The face is lit, so its red is compared with a margin instead of with the exact mesh colour.
    EXPECT_GT(centre.r, 0.8f);
    EXPECT_LT(centre.g, 0.15f);
    EXPECT_LT(centre.b, 0.15f);
    // The top of the view looks 30 degrees up, the middle of the side edges along the horizon.
    EXPECT_LT(Distance(image.At(Width / 2, 1), SkyTop), 0.05f);
    EXPECT_LT(Distance(image.At(1, Height / 2), SkyBottom), 0.05f);
    // The box's top edge, half a unit up at 5 units away, is sharp: sky just above it.
    const auto edge = PixelOf(list, {0.0f, 0.5f, -0.5f}, image);
    // Three pixels to either side keep clear of the edge itself, where rounding in PixelOf or
    // smoothing could give either colour. With the edge at row 129, rows 126 and 132 are read.
    EXPECT_GT(Distance(image.At(edge.first, edge.second - 3), Red), 0.5f);
    EXPECT_LT(Distance(image.At(edge.first, edge.second + 3), centre), 0.05f);
}

TEST_F(RendererTest, AListBuiltFromAWorldShowsItsObjectsWhereTheyAre) {
    engine::World world;
    engine::GameObject& eye = world.CreateObject("Camera");
    eye.GetTransform().SetLocalPosition({0.0f, 0.0f, -5.0f});
    auto& camera = eye.AddComponent<engine::render::Camera>();
    camera.Sky = true;
    camera.SkyTop = SkyTop;
    camera.SkyBottom = SkyBottom;
    // Creates an object with a mesh, at the top level when `parent` is null. The position is
    // local, so under a parent it adds to the parent's own.
    const auto mesh = [&](const std::string& name, const Vector3& position, engine::GameObject* parent,
                          const Color& colour) -> engine::GameObject& {
        engine::GameObject& object = world.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
        object.GetTransform().SetLocalPosition(position);
        auto& renderer = object.AddComponent<engine::render::MeshRenderer>();
        renderer.Shape = PrimitiveKind::RoundedBox;
        renderer.Size = Vector3(0.8f);
        renderer.Color = colour;
        // Unlit meshes show their colour unchanged by the light, which permits the tight tolerance
        // of 0.02 below.
        renderer.Lit = false;
        return object;
    };
    mesh("Red", {0.0f, 0.0f, 0.0f}, nullptr, Red);
    engine::GameObject& parent = world.CreateObject("Parent");
    parent.GetTransform().SetLocalPosition({1.2f, 0.0f, 0.0f});
    // Local (0, 1.5, 0) under a parent at (1.2, 0, 0) puts it at world (1.2, 1.5, 0), the point
    // projected below.
    mesh("Green", {0.0f, 1.5f, 0.0f}, &parent, {0.0f, 1.0f, 0.0f, 1.0f});

    RenderList list;
    engine::render::BuildRenderList(world, list);
    ASSERT_TRUE(list.HasCamera);
    const Image image = Draw(list);
    EXPECT_LT(Distance(image.At(Width / 2, Height / 2), Red), 0.02f);
    // The child of the moved parent: to the right of the centre (+x) and above it.
    const auto green = PixelOf(list, {1.2f, 1.5f, 0.0f}, image);
    // These two checks keep the colour check honest: if PixelOf were to land on the centre, the
    // pixel would say nothing about the parent's offset.
    EXPECT_GT(green.first, Width / 2 + 20);
    EXPECT_LT(green.second, Height / 2 - 20);
    EXPECT_LT(Distance(At(image, green), {0.0f, 1.0f, 0.0f, 1.0f}), 0.02f);
    EXPECT_LT(Distance(image.At(Width / 2, 1), SkyTop), 0.05f);
}

TEST_F(RendererTest, FogTakesOverWithDistance) {
    RenderList list = SkyScene();
    // Fog sets in at 10 units and is complete at 40. The first box's front face is 4.5 units from
    // the camera, before the fog begins.
    list.Fog = {true, {0.9f, 0.3f, 0.9f, 1.0f}, 10.0f, 40.0f};
    list.Opaque.push_back(Mesh(PrimitiveKind::Box, {0.0f, 0.0f, 0.0f}, Vector3(1.0f), Red));
    EXPECT_LT(Distance(Draw(list).At(Width / 2, Height / 2), Red), 0.15f);
    // The front face is now at z = 56, 61 units from the camera and well past 40. The size of 8
    // keeps the centre pixel covered, as the face still reaches about 18 pixels to each side. Bare
    // sky there would fail, since SkyBottom differs from the fog colour by 0.65 in green.
    list.Opaque[0] = Mesh(PrimitiveKind::Box, {0.0f, 0.0f, 60.0f}, Vector3(8.0f), Red);
    EXPECT_LT(Distance(Draw(list).At(Width / 2, Height / 2), list.Fog.Colour), 0.02f);
}

TEST_F(RendererTest, WithoutACameraTheFrameIsTheDefaultClearColour) {
    RenderList list = SkyScene();
    // The box and the sky settings stay in the list, so the test shows that they are ignored
    // without a camera.
    list.HasCamera = false;
    list.Opaque.push_back(Mesh(PrimitiveKind::Box, {0.0f, 0.0f, 0.0f}, Vector3(1.0f), Red));
    const Image image = Draw(list);
    const Color clear = engine::render::CameraItem{}.ClearColour;
    // The middle is where the box would show, and the two opposite corners are where the sky
    // would.
    for (const auto& [x, y] : {std::pair{Width / 2, Height / 2}, std::pair{0, 0}, std::pair{Width - 1, Height - 1}}) {
        EXPECT_LT(Distance(image.At(x, y), clear), 0.01f) << x << ", " << y;
    }
}

TEST_F(RendererTest, TheFaceTheLightFallsOnIsBrighterThanTheOppositeFace) {
    // The same white box seen from the side the light comes from and from the other side.
    for (const PrimitiveKind kind : {PrimitiveKind::Box, PrimitiveKind::Sphere, PrimitiveKind::RoundedBox}) {
        SCOPED_TRACE(static_cast<int>(kind));
        RenderList list = SkyScene();
        // With the sky off, the pixels around the mesh hold the camera's clear colour.
        list.Camera.Sky = false;
        list.Opaque.push_back(Mesh(kind, {0.0f, 0.0f, 0.0f}, Vector3(2.0f), White));
        const Color lit = Draw(list).At(Width / 2, Height / 2);
        // Moves to the other side and turns half round to face the origin again. The light still
        // travels along +z, so the face now in view points away from it. Mesh and light stay as
        // they were, which leaves the viewpoint as the sole difference between the two shots.
        list.Camera.Position = {0.0f, 0.0f, 5.0f};
        list.Camera.Rotation = EulerDegrees({0.0f, 180.0f, 0.0f});
        const Color shaded = Draw(list).At(Width / 2, Height / 2);
        EXPECT_GT(Brightness(lit), Brightness(shaded) + 0.2f);
        // The shaded face still shows its colour in the ambient light.
        EXPECT_GT(Brightness(shaded), 0.3f);
        EXPECT_LT(Distance(shaded, list.Camera.ClearColour), Distance(shaded, Color{})) << "not the background";
    }
}

TEST_F(RendererTest, ShadowsDarkenTheGroundUnderThemWithoutFlicker) {
    RenderList list = SkyScene();
    // Six units up and six back with a pitch of 45 degrees, so the view centre falls on the
    // origin, where the shadow will lie.
    list.Camera.Position = {0.0f, 6.0f, -6.0f};
    list.Camera.Rotation = EulerDegrees({45.0f, 0.0f, 0.0f});
    list.Light.Direction = glm::normalize(Vector3(0.2f, -1.0f, 0.3f));
    list.Opaque.push_back(Mesh(PrimitiveKind::Plane, {0.0f, 0.0f, 0.0f}, {40.0f, 0.0f, 40.0f}, White));
    // The same ground without a shadow serves as the reference, which makes the checks independent
    // of how brightly the plane is lit.
    const Image bare = Draw(list);
    // A disc of radius 1 at height 0, exactly in the ground plane. If the plane won that tie in
    // depth, the centre would stay as bright as in `bare` and the check below would fail.
    list.Shadows.push_back({{0.0f, 0.0f, 0.0f}, 1.0f, 0.5f});
    const Image shadowed = Draw(list);

    const auto centre = PixelOf(list, {0.0f, 0.0f, 0.0f}, shadowed);
    // At 1.8 units the point is outside the radius of 1, so the ground there must match the bare
    // shot.
    const auto aside = PixelOf(list, {1.8f, 0.0f, 0.0f}, shadowed);
    EXPECT_LT(Brightness(At(shadowed, centre)), Brightness(At(bare, centre)) - 0.2f);
    EXPECT_LT(Distance(At(shadowed, aside), At(bare, aside)), 0.01f);
    // The disc is soft: lighter near its rim than at its middle.
    const auto halfway = PixelOf(list, {0.85f, 0.0f, 0.0f}, shadowed);
    EXPECT_GT(Brightness(At(shadowed, halfway)), Brightness(At(shadowed, centre)) + 0.02f);
}

TEST_F(RendererTest, TransparentMeshesBlendOverWhatIsBehind) {
    RenderList list = SkyScene();
    list.Opaque.push_back(Mesh(PrimitiveKind::Box, {0.0f, 0.0f, 2.0f}, Vector3(3.0f), Red));
    MeshItem glass = Mesh(PrimitiveKind::Box, {0.0f, 0.0f, -1.0f}, Vector3(1.0f), {0.0f, 0.0f, 1.0f, 0.5f});
    // Unlit, so the glass adds its blue at the plain half strength of its alpha.
    glass.Lit = false;
    list.Transparent.push_back(glass);
    const Color centre = Draw(list).At(Width / 2, Height / 2);
    // One blended layer leaves about half of each colour. Without the glass blue would be missing,
    // and without blending red would be. If the back of the glass were blended as well, just a
    // quarter of the red would remain, below 0.3.
    EXPECT_GT(centre.r, 0.3f);
    EXPECT_GT(centre.b, 0.3f);
    EXPECT_LT(centre.g, 0.15f);
}

TEST_F(RendererTest, ParticlesAreSquaresFacingTheCamera) {
    RenderList list = SkyScene();
    list.Camera.Sky = false;
    // Off to the side and slightly raised, so the view direction matches none of the world axes.
    list.Camera.Position = {3.0f, 1.0f, -4.0f};
    list.Camera.Rotation = EulerDegrees({10.0f, -35.0f, 0.0f});
    list.Particles.push_back({{0.0f, 0.0f, 0.0f}, 1.0f, {0.0f, 1.0f, 0.0f, 1.0f}});
    const Image image = Draw(list);
    const auto centre = PixelOf(list, {0.0f, 0.0f, 0.0f}, image);
    const Color middle = At(image, centre);
    EXPECT_GT(middle.g, 0.9f);
    EXPECT_LT(middle.r, 0.1f);
    // Turned to the camera, its size on screen does not depend on where the camera looks from:
    // a quarter of its side to the camera's right is still inside.
    const Vector3 right = list.Camera.Rotation * Vector3(1.0f, 0.0f, 0.0f);
    EXPECT_GT(At(image, PixelOf(list, right * 0.25f, image)).g, 0.9f);
    EXPECT_LT(Distance(At(image, PixelOf(list, right * 0.8f, image)), list.Camera.ClearColour), 0.01f);
}

TEST_F(RendererTest, EveryProgramCompilesInBothShadingLanguages) {
    // Contexts before OpenGL 4.3 do not know this query. They raise an error and leave the
    // variable alone, so the zero makes the loop run no times and `embedded` stays false. The
    // error does no harm here, because this test does not call Draw, which checks for one.
    GLint versions = 0;
    glGetIntegerv(GL_NUM_SHADING_LANGUAGE_VERSIONS, &versions);
    bool embedded = false;
    for (GLint i = 0; i < versions; ++i) {
        const auto* name =
            reinterpret_cast<const char*>(glGetStringi(GL_SHADING_LANGUAGE_VERSION, static_cast<GLuint>(i)));
        if (name != nullptr && std::string(name) == "300 es") embedded = true;
    }
    for (const auto& program : Renderer::Programs()) {
        SCOPED_TRACE(program.Name);
        // What counts is that compiling does not throw; the program itself is deleted at once.
        EXPECT_NO_THROW(glDeleteProgram(engine::sdl::CompileProgram(
            program.Vertex, program.Fragment, engine::sdl::ShaderDialect::Desktop, program.Name)));
        if (embedded) {
            EXPECT_NO_THROW(glDeleteProgram(engine::sdl::CompileProgram(
                program.Vertex, program.Fragment, engine::sdl::ShaderDialect::Embedded, program.Name)));
        }
    }
    // Skipping at the end reports the partial check without hiding anything, as GoogleTest still
    // counts a test with earlier failures as failed.
    if (!embedded) GTEST_SKIP() << "the context cannot compile GLSL ES 3.00; only the desktop sources were checked";
}

TEST_F(RendererTest, ScreenshotsAreTopRowFirstAndWrittenAsPng) {
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // Clearing respects the scissor box, so the second clear paints just this half red and leaves
    // the lower half blue. OpenGL counts y from the bottom, so rows 160 to 319 here must come back
    // as image rows 0 to 159.
    glScissor(0, Height / 2, Width, Height - Height / 2);  // OpenGL's upper half
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    const Image image = engine::sdl::ReadPixels();
    EXPECT_LT(Distance(image.At(0, 0), Red), 0.01f);
    EXPECT_LT(Distance(image.At(Width - 1, Height - 1), {0.0f, 0.0f, 1.0f, 1.0f}), 0.01f);

    testsupport::TempFolder folder;
    const auto path = folder.Path() / "shot.png";
    engine::sdl::SavePng(image, path);
    std::ifstream file(path, std::ios::binary);
    // Enough for the 8 signature bytes, the first chunk's length and type (4 bytes each) and the
    // width and height at offsets 16 and 20. If the file cannot be read, the zeros stay and the
    // signature check stops the test.
    std::string header(24, '\0');
    file.read(header.data(), 24);
    ASSERT_EQ(header.substr(1, 3), "PNG");
    // The casts to unsigned matter where char is signed: the width's last byte, 180, would
    // otherwise turn negative and spoil the sum. The height is stored as 0, 0, 1, 64, which gives
    // 256 + 64 = 320.
    const auto bigEndian = [&](int at) {
        return (static_cast<unsigned char>(header[at]) << 24) | (static_cast<unsigned char>(header[at + 1]) << 16) |
               (static_cast<unsigned char>(header[at + 2]) << 8) | static_cast<unsigned char>(header[at + 3]);
    };
    EXPECT_EQ(bigEndian(16), Width);
    EXPECT_EQ(bigEndian(20), Height);
    // SavePng does not create the parent folder, and reports the failure by throwing.
    EXPECT_THROW(engine::sdl::SavePng(image, folder.Path() / "missing" / "shot.png"), std::runtime_error);
}

}  // namespace
