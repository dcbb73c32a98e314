/*
 * Loads scenes from JSON text and checks both ends of the path: that the fields written in a file
 * reach the components and, through a build, the render list, and that unusable values are
 * refused. Each test registers the render components first, so that it can run alone, and then
 * hands parsed JSON to a SceneLoader working on the world of a RenderScene. A refused file shows
 * as a SceneLoadException whose message names the field, and its objects must be gone from the
 * world afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RenderTestSupport.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/SceneLoader.h"
#include "engine/render/Camera.h"
#include "engine/render/ColorMultiplier.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Fog.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/TextMesh.h"

namespace engine::render::testing {
namespace {

// Covers the component types in one scene, so the items also show how components on one object and
// its neighbours act together: the multiplier on Figure fades its mesh and its text, and Ground
// catches Figure's shadow.
TEST(RenderSceneFiles, ASceneDescribesItsLooksInItsFile) {
    RegisterRenderComponents();
    RegisterRenderComponents();  // a second call changes nothing
    RenderScene scene;
    SceneLoader(scene.world)
        .LoadObjects(Json::parse(R"({"objects": [
      {"name": "Camera", "position": [0, 3, -8], "components": [
         {"type": "Camera", "fields": {"FieldOfView": 50, "Near": 0.5, "Far": 300, "Depth": 2,
                                       "ClearColor": "#102030", "Sky": true, "SkyTop": [0, 0, 1], "SkyBottom": [1, 1, 1]}}]},
      {"name": "Sun", "components": [
         {"type": "DirectionalLight", "fields": {"Direction": [0, -1, 0], "Color": [1, 0.9, 0.8], "Intensity": 1.2,
                                                 "Ambient": [0.3, 0.3, 0.4]}},
         {"type": "Fog", "fields": {"Color": [0.6, 0.7, 0.8], "Start": 20, "End": 90}}]},
      {"name": "Figure", "position": [0, 1, 0], "components": [
         {"type": "ColorMultiplier", "fields": {"Color": [1, 1, 1, 0.5]}},
         {"type": "MeshRenderer", "fields": {"Shape": "RoundedBox", "Size": [1, 2, 3], "CornerRadius": 0.2,
                                             "Color": [1, 0, 0, 1], "Lit": false, "CastsShadow": true}},
         {"type": "TextMesh", "fields": {"Text": "Bot 1", "Size": 0.4, "Color": "#00ff00"}}]},
      {"name": "Ground", "components": [
         {"type": "MeshRenderer", "fields": {"Shape": "Plane", "Size": [10, 0, 10]}}]}]})"),
                     "scenes/Looks");
    const RenderList& list = scene.Build();

    ASSERT_TRUE(list.HasCamera);
    EXPECT_FLOAT_EQ(list.Camera.FieldOfView, 50.0f);
    EXPECT_FLOAT_EQ(list.Camera.Near, 0.5f);
    EXPECT_FLOAT_EQ(list.Camera.Far, 300.0f);
    // The hex form is read as two digits a channel: 10, 20 and 30 are 16, 32 and 48 of 255. Alpha
    // isn't given and becomes 1, as it does for the arrays of three numbers below.
    EXPECT_TRUE(ColorNear(list.Camera.ClearColour, {16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f}));
    EXPECT_TRUE(list.Camera.Sky);
    EXPECT_EQ(list.Camera.SkyTop, (Color{0, 0, 1, 1}));
    EXPECT_EQ(list.Camera.SkyBottom, (Color{1, 1, 1, 1}));
    // Checked on the component itself, as depth only serves to choose between cameras.
    EXPECT_FLOAT_EQ(scene.world.FindObjectsOfType<Camera>().at(0)->Depth, 2.0f);

    EXPECT_FLOAT_EQ(list.Light.Intensity, 1.2f);
    EXPECT_TRUE(ColorNear(list.Light.Colour, {1.0f, 0.9f, 0.8f, 1.0f}));
    EXPECT_TRUE(ColorNear(list.Light.Ambient, {0.3f, 0.3f, 0.4f, 1.0f}));
    // Already of length 1, so normalising leaves it as written and an exact comparison holds.
    EXPECT_EQ(list.Light.Direction, Vector3(0, -1, 0));
    EXPECT_TRUE(list.Fog.Enabled);
    EXPECT_FLOAT_EQ(list.Fog.Start, 20.0f);
    EXPECT_FLOAT_EQ(list.Fog.End, 90.0f);
    EXPECT_TRUE(ColorNear(list.Fog.Colour, {0.6f, 0.7f, 0.8f, 1.0f}));

    // The mesh's own alpha is 1; the multiplier's 0.5 on the same object makes it transparent.
    ASSERT_EQ(Names(list.Transparent), (std::vector<std::string>{"Figure"}));
    const MeshItem& figure = list.Transparent[0];
    EXPECT_EQ(figure.Kind, PrimitiveKind::RoundedBox);
    EXPECT_EQ(figure.Size, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(figure.CornerRadius, 0.2f);
    EXPECT_TRUE(ColorNear(figure.Colour, {1, 0, 0, 0.5f}));
    EXPECT_FALSE(figure.Lit);
    ASSERT_EQ(Names(list.Opaque), (std::vector<std::string>{"Ground"}));
    EXPECT_EQ(list.Opaque[0].Kind, PrimitiveKind::Plane);
    EXPECT_TRUE(list.Opaque[0].Lit) << "lit by default";
    // Figure stands at y = 1 over a plane at 0 that reaches 5 to each side. Being see-through
    // doesn't stop it from casting.
    ASSERT_EQ(list.Shadows.size(), 1u) << "the figure casts a shadow on the ground";
    EXPECT_FLOAT_EQ(list.Shadows[0].Center.y, 0.0f);
    ASSERT_EQ(list.Texts.size(), 1u);
    EXPECT_EQ(list.Texts[0].Text, "Bot 1");
    EXPECT_FLOAT_EQ(list.Texts[0].Size, 0.4f);
    // Green from "#00ff00" with alpha 1, times the multiplier's alpha of 0.5.
    EXPECT_TRUE(ColorNear(list.Texts[0].Colour, {0, 1, 0, 0.5f}));
}

// Looks at the component rather than the list. The "fields" entry may be missing altogether, and
// files that omit a field rely on these defaults, so changing one changes how such scenes look.
TEST(RenderSceneFiles, DefaultsOfAFileWithoutFields) {
    RegisterRenderComponents();
    RenderScene scene;
    SceneLoader(scene.world)
        .LoadObjects(Json::parse(R"({"objects": [
      {"name": "Thing", "components": [{"type": "MeshRenderer"}]}]})"),
                     "scenes/Plain");
    const MeshRenderer& renderer = *scene.world.FindObjectsOfType<MeshRenderer>().at(0);
    EXPECT_EQ(renderer.Shape, PrimitiveKind::Box);
    EXPECT_EQ(renderer.Size, Vector3(1.0f));
    EXPECT_TRUE(renderer.Lit);
    EXPECT_FALSE(renderer.CastsShadow);
    EXPECT_EQ(renderer.Color, (Color{1, 1, 1, 1}));
}

struct BadField {
    const char* type;
    // Pasted into the file's text as it stands, so it has to be a complete JSON object.
    const char* fields;
    const char* message;  ///< a part of the error's message
};

// The rows test the edges of each range. End equal to Start is refused, so it must be strictly
// beyond; a field of view of 0 or 180 is refused, so both bounds are exclusive. Start -30 with End
// -10 is in the right order and fails on its sign alone. A wrong JSON type is an error too, such
// as 1 for a bool, and so is an unknown name: "Colour" isn't skipped, since the field is "Color".
TEST(RenderSceneFiles, ValuesNoComponentCanUseAreRefused) {
    RegisterRenderComponents();
    const std::vector<BadField> cases = {
        {"Fog", R"({"Start": 50, "End": 50})", "field 'End': must be beyond Start"},
        {"Fog", R"({"Start": 60, "End": 20})", "field 'End': must be beyond Start"},
        {"Fog", R"({"Start": -1, "End": 20})", "field 'Start': must not be negative"},
        {"Fog", R"({"Start": -30, "End": -10})", "field 'Start': must not be negative"},
        {"Fog", R"({"Color": "grey"})", "field 'Color'"},
        {"MeshRenderer", R"({"Shape": "Torus"})", "'Torus' is not one of: Box, Sphere"},
        {"MeshRenderer", R"({"Size": [1, -1, 1]})", "field 'Size': must not be negative"},
        {"MeshRenderer", R"({"CornerRadius": -0.1})", "field 'CornerRadius': must not be negative"},
        {"MeshRenderer", R"({"Lit": 1})", "field 'Lit'"},
        {"Camera", R"({"FieldOfView": 0})", "field 'FieldOfView'"},
        {"Camera", R"({"FieldOfView": 180})", "field 'FieldOfView'"},
        {"Camera", R"({"Near": 0})", "field 'Near': must be above 0"},
        {"Camera", R"({"Near": 10, "Far": 5})", "field 'Far': must be beyond Near"},
        {"DirectionalLight", R"({"Direction": [0, 0, 0]})", "field 'Direction': must not be zero"},
        {"DirectionalLight", R"({"Intensity": -2})", "field 'Intensity': must not be negative"},
        {"TextMesh", R"({"Size": -1})", "field 'Size': must not be negative"},
        {"TextMesh", R"({"Text": 5})", "field 'Text'"},
        {"ColorMultiplier", R"({"Colour": [1, 1, 1]})", "field 'Colour': no such field"},
    };
    for (const BadField& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.fields);
        // A new world for each case, so the object count at the end speaks for this file only.
        RenderScene scene;
        const std::string file = std::string(R"({"objects": [{"name": "Bad", "components": [{"type": ")") + c.type +
                                 R"(", "fields": )" + c.fields + "}]}]}";
        // Only SceneLoadException is caught. A row with broken JSON would throw the parser's own
        // exception instead, which fails the test rather than passing as a refusal.
        try {
            SceneLoader(scene.world).LoadObjects(Json::parse(file), "scenes/Bad");
            // Reached only when the load didn't throw. It records a failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "loaded";
        } catch (const SceneLoadException& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        // The component fails after its object "Bad" was described, so the loader has to leave no
        // half-built object behind.
        EXPECT_EQ(scene.world.ObjectCount(), 0u) << "nothing is left behind";
    }
}

}  // namespace
}  // namespace engine::render::testing
