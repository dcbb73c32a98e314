/*
 * Builds render lists from small worlds and checks what ends up in them: which meshes are drawn
 * and in what order, which camera, light and fog are chosen, and where texts, billboards and round
 * shadows lie. Apart from one test that works on a CameraItem alone, the tests fill a RenderScene
 * with objects, call its Build and compare the items with numbers worked out by hand. Build
 * refills the one list the scene holds and returns a reference to it, so a later Build also
 * changes what an earlier reference shows. Items have to be checked before the next Build.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "RenderTestSupport.h"
#include "engine/core/Billboards.h"
#include "engine/render/Camera.h"
#include "engine/render/ColorMultiplier.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Fog.h"
#include "engine/render/TextMesh.h"

namespace engine::render::testing {
namespace {

// -- What is drawn -------------------------------------------------------------------------

struct VisibilityCase {
    const char* name;
    // Runs once the scene is filled and just before the list is built, so it can alter or destroy
    // any of the objects.
    std::function<void(RenderScene&, GameObject& parent, MeshRenderer&)> change;
    // Both counts are for the changed mesh alone; the bystander "Other" is left out of them.
    std::size_t opaque;
    std::size_t transparent;
};

// A mesh can end in three ways: in Opaque at full alpha, in Transparent at an alpha between 0 and
// 1, or in neither list. The alpha that decides is the one after the multipliers, so a multiplier
// at 0 on the parent hides the child, while a disabled multiplier has no say. The two Destroy
// cases build right after the call, with no world update between, so what is marked for
// destruction has to be out of the list at once.
TEST(RenderList, LeavesOutWhatCannotBeSeen) {
    const std::vector<VisibilityCase> cases = {
        {"visible", [](RenderScene&, GameObject&, MeshRenderer&) {}, 1, 0},
        {"inactive object", [](RenderScene&, GameObject&, MeshRenderer& r) { r.Owner().SetActive(false); }, 0, 0},
        {"inactive parent", [](RenderScene&, GameObject& parent, MeshRenderer&) { parent.SetActive(false); }, 0, 0},
        {"disabled renderer", [](RenderScene&, GameObject&, MeshRenderer& r) { r.SetEnabled(false); }, 0, 0},
        {"destroyed object", [](RenderScene& s, GameObject&, MeshRenderer& r) { s.world.Destroy(r.Owner()); }, 0, 0},
        {"destroyed renderer", [](RenderScene& s, GameObject&, MeshRenderer& r) { s.world.Destroy(r); }, 0, 0},
        {"alpha 0", [](RenderScene&, GameObject&, MeshRenderer& r) { r.Color.a = 0.0f; }, 0, 0},
        {"alpha 0.5", [](RenderScene&, GameObject&, MeshRenderer& r) { r.Color.a = 0.5f; }, 0, 1},
        {"parent's multiplier at alpha 0",
         [](RenderScene&, GameObject& parent, MeshRenderer&) { parent.AddComponent<ColorMultiplier>().Color.a = 0.0f; },
         0, 0},
        {"disabled multiplier at alpha 0",
         [](RenderScene&, GameObject& parent, MeshRenderer&) {
             auto& multiplier = parent.AddComponent<ColorMultiplier>();
             multiplier.Color.a = 0.0f;
             multiplier.SetEnabled(false);
         },
         1, 0},
    };
    for (const VisibilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        RenderScene scene;
        GameObject& parent = scene.Object("Parent");
        MeshRenderer& renderer = scene.Mesh("Thing", Vector3(0.0f), {}, &parent);
        scene.Mesh("Other", Vector3(3.0f), {0.2f, 0.2f, 0.2f, 1.0f});  // unaffected, always drawn
        c.change(scene, parent, renderer);
        const RenderList& list = scene.Build();
        std::vector<std::string> opaque = Names(list.Opaque);
        // Does nothing when "Other" is missing, so the check of the total further down is the one
        // that notices its loss. For "alpha 0.5" that total is 0 + 1 + 1 = 2.
        std::erase(opaque, "Other");
        EXPECT_EQ(opaque.size(), c.opaque);
        EXPECT_EQ(list.Transparent.size(), c.transparent);
        EXPECT_EQ(list.Opaque.size() + list.Transparent.size(), c.opaque + c.transparent + 1) << "Other is still there";
    }
}

// The item splits size in two: the matrix carries position, rotation and the scale of the
// transforms, while the renderer's own Size travels beside it. Whoever draws the item has to apply
// both.
TEST(RenderList, MeshesCarryTheirWorldPlacementAndOwnFields) {
    RenderScene scene;
    GameObject& parent = scene.Object("Parent", {1.0f, 2.0f, 3.0f});
    parent.GetTransform().SetLocalRotation(EulerDegrees({0.0f, 90.0f, 0.0f}));
    parent.GetTransform().SetLocalScale(Vector3(2.0f));
    MeshRenderer& child = scene.Mesh("Child", {1.0f, 0.0f, 0.0f}, {0.9f, 0.1f, 0.1f, 1.0f}, &parent);
    child.Shape = PrimitiveKind::RoundedBox;
    child.Size = {0.5f, 1.0f, 2.0f};
    child.CornerRadius = 0.4f;  // more than half the shortest side
    child.Lit = false;

    const MeshItem& item = scene.Build().Opaque.at(0);
    // Turned a quarter about y, the parent's +x points along world -z, and its scale doubles it.
    const Vector3 position(item.World[3]);
    // The child's local (1, 0, 0) doubles to (2, 0, 0), turns to (0, 0, -2), and added to the
    // parent's (1, 2, 3) gives (1, 2, 1).
    EXPECT_NEAR(position.x, 1.0f, 1e-5f);
    EXPECT_NEAR(position.y, 2.0f, 1e-5f);
    EXPECT_NEAR(position.z, 1.0f, 1e-5f);
    // The first three columns of the matrix are the object's axes, so the length of one is the
    // scale along it.
    EXPECT_NEAR(glm::length(Vector3(item.World[0])), 2.0f, 1e-5f) << "the world matrix has the parent's scale";
    EXPECT_EQ(item.Size, child.Size) << "and not the renderer's size";
    EXPECT_EQ(item.Kind, PrimitiveKind::RoundedBox);
    // The shortest side is 0.5, which caps the radius at 0.25 although 0.4 was asked for.
    EXPECT_FLOAT_EQ(item.CornerRadius, 0.25f) << "kept within half the shortest side";
    EXPECT_FALSE(item.Lit);
    EXPECT_EQ(item.Object, &child.Owner());

    parent.GetTransform().SetLocalPosition({-4.0f, 0.0f, 0.0f});
    // This build refills the list that `item` points into, so `item` must not be read from here
    // on.
    EXPECT_NEAR(scene.Build().Opaque.at(0).World[3].x, -4.0f, 1e-5f) << "the next build follows the moved parent";
}

// World order is a walk through the hierarchy, not the order of creation: a parent before its
// children, children by sibling index, one scene after another, and objects kept across loads at
// the end.
TEST(RenderList, OpaqueMeshesComeInWorldOrderAcrossScenes) {
    RenderScene scene;
    GameObject& a = scene.Object("A");
    scene.Mesh("A2", Vector3(0.0f), {}, &a);
    // Made after A2 but moved to the front of A's children, so it is listed before A2.
    scene.Mesh("A1", Vector3(0.0f), {}, &a).Owner().GetTransform().SetSiblingIndex(0);
    // A's own renderer is the last one added under A and still comes first, since the object's
    // place counts and not the component's age.
    a.AddComponent<MeshRenderer>();
    // Made before B, yet listed after it, because DontDestroyOnLoad takes it out of its place
    // among the first scene's objects.
    GameObject& kept = scene.Mesh("Kept", Vector3(0.0f)).Owner();
    scene.world.DontDestroyOnLoad(kept);
    scene.world.CreateScene("Second");
    scene.Mesh("B", Vector3(0.0f));
    EXPECT_EQ(Names(scene.Build().Opaque), (std::vector<std::string>{"A", "A1", "A2", "B", "Kept"}));
}

// -- The camera ----------------------------------------------------------------------------

struct CameraSetup {
    float depth;
    // Enabled belongs to the component and active to its object; a camera needs both to be
    // considered.
    bool enabled = true;
    bool active = true;
};

struct CameraCase {
    const char* name;
    std::vector<CameraSetup> cameras;
    // An index into `cameras`, or empty when no camera may be chosen.
    std::optional<std::size_t> chosen;
};

// Depth is compared among usable cameras only, so a disabled or inactive one at depth 5 loses to
// one at 0. A tie goes to the camera that comes first in world order.
TEST(RenderList, TheActiveCameraIsTheEnabledOneWithTheHighestDepth) {
    const std::vector<CameraCase> cases = {
        {"none", {}, std::nullopt},
        {"one", {{0.0f}}, 0},
        {"highest depth", {{0.0f}, {5.0f}, {-1.0f}}, 1},
        {"tie: first in world order", {{2.0f}, {2.0f}}, 0},
        {"higher one disabled", {{0.0f}, {5.0f, false}}, 0},
        {"higher one inactive", {{0.0f}, {5.0f, true, false}}, 0},
        {"only a disabled one", {{0.0f, false}}, std::nullopt},
    };
    for (const CameraCase& c : cases) {
        SCOPED_TRACE(c.name);
        RenderScene scene;
        for (std::size_t i = 0; i < c.cameras.size(); ++i) {
            // The index is written into the x position here and into the field of view below,
            // which lets the checks tell which camera was taken. With depths 0, 5 and -1 the
            // second one wins, so x is 1 and the field of view 41.
            GameObject& object = scene.Object("Camera" + std::to_string(i), {float(i), 1.0f, -10.0f});
            auto& camera = object.AddComponent<Camera>();
            camera.Depth = c.cameras[i].depth;
            camera.FieldOfView = 40.0f + float(i);
            camera.SetEnabled(c.cameras[i].enabled);
            object.SetActive(c.cameras[i].active);
        }
        const RenderList& list = scene.Build();
        EXPECT_EQ(list.HasCamera, c.chosen.has_value());
        if (c.chosen) {
            EXPECT_FLOAT_EQ(list.Camera.FieldOfView, 40.0f + float(*c.chosen));
            EXPECT_FLOAT_EQ(list.Camera.Position.x, float(*c.chosen));
        } else {
            EXPECT_FLOAT_EQ(list.Camera.FieldOfView, CameraItem{}.FieldOfView) << "the defaults";
        }
    }
}

// The camera sits on a turned rig, so an item filled from local values would fail here: its
// position would be (0, 0, -2) and it would look along +z.
TEST(RenderList, TheCameraItemHasTheCamerasWorldPlacementAndFields) {
    RenderScene scene;
    GameObject& rig = scene.Object("Rig", {0.0f, 5.0f, 0.0f});
    rig.GetTransform().SetLocalRotation(EulerDegrees({0.0f, 90.0f, 0.0f}));
    GameObject& object = scene.Object("Camera", {0.0f, 0.0f, -2.0f}, &rig);
    auto& camera = object.AddComponent<Camera>();
    camera.Near = 0.5f;
    camera.Far = 200.0f;
    camera.ClearColor = {0.1f, 0.2f, 0.3f, 1.0f};
    camera.Sky = true;
    camera.SkyTop = {0.0f, 0.0f, 1.0f, 1.0f};
    camera.SkyBottom = {1.0f, 1.0f, 1.0f, 1.0f};

    const CameraItem& item = scene.Build().Camera;
    // The rig's quarter turn takes (0, 0, -2) to (-2, 0, 0), and its own height adds 5.
    EXPECT_NEAR(item.Position.x, -2.0f, 1e-5f);
    EXPECT_NEAR(item.Position.y, 5.0f, 1e-5f);
    EXPECT_NEAR(item.Position.z, 0.0f, 1e-5f);
    // A camera looks along its local +z, so rotating that axis gives the direction of view.
    const Vector3 forward = item.Rotation * Vector3(0, 0, 1);
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f) << "the rig turns it to look along +x";
    EXPECT_FLOAT_EQ(item.Near, 0.5f);
    EXPECT_FLOAT_EQ(item.Far, 200.0f);
    // The component spells the field ClearColor and the item ClearColour; lights, fog, meshes and
    // texts differ in the same way.
    EXPECT_EQ(item.ClearColour, camera.ClearColor);
    EXPECT_TRUE(item.Sky);
    EXPECT_EQ(item.SkyTop, camera.SkyTop);
    EXPECT_EQ(item.SkyBottom, camera.SkyBottom);
}

/// Where a world point lands in normalised device coordinates.
Vector3 Project(const CameraItem& camera, float aspect, const Vector3& point) {
    // Read from right to left: the view matrix moves the point into the camera's space, then the
    // projection takes it to clip space.
    const Vector4 clip = camera.Projection(aspect) * camera.View() * Vector4(point, 1.0f);
    // The perspective divide. What is on screen then lies between -1 and 1 on each axis; a point
    // level with the camera itself has w = 0 and can't be projected.
    return Vector3(clip) / clip.w;
}

// The camera stands at x = 10 and looks along -x, so the near plane at distance 1 is x = 9 and the
// far plane at distance 100 is x = -90. Depth runs from -1 at the near plane to 1 at the far one.
// The field of view isn't set here, so the edge checks below also depend on the item's default of
// 60 degrees.
TEST(RenderList, ViewAndProjectionPutWhatTheCameraLooksAtOnScreen) {
    CameraItem camera;
    camera.Position = {10.0f, 2.0f, 0.0f};
    camera.Rotation = EulerDegrees({0.0f, -90.0f, 0.0f});  // looking along -x; its right is +z
    camera.Near = 1.0f;
    camera.Far = 100.0f;
    const Vector3 ahead = Project(camera, 2.0f, {0.0f, 2.0f, 0.0f});
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
    EXPECT_GT(ahead.z, -1.0f);
    EXPECT_LT(ahead.z, 1.0f);
    EXPECT_NEAR(Project(camera, 2.0f, {9.0f, 2.0f, 0.0f}).z, -1.0f, 1e-4f) << "the near plane";
    EXPECT_NEAR(Project(camera, 2.0f, {-90.0f, 2.0f, 0.0f}).z, 1.0f, 1e-4f) << "the far plane";
    EXPECT_GT(Project(camera, 2.0f, {0.0f, 2.0f, 1.0f}).x, 0.0f) << "the camera's right shows on the right";
    EXPECT_GT(Project(camera, 2.0f, {0.0f, 3.0f, 0.0f}).y, 0.0f) << "up shows up";
    // With the field of view of 60 degrees, a point at 30 degrees above the axis lands on the top edge.
    const float up = 10.0f * std::tan(glm::radians(30.0f));
    // The field of view is the vertical one. At distance 10, half of it reaches 10 * tan(30°),
    // about 5.77 units above the axis.
    EXPECT_NEAR(Project(camera, 2.0f, {0.0f, 2.0f + up, 0.0f}).y, 1.0f, 1e-4f);
    // With an aspect of 2 the right edge is at twice that, about 11.55 units to the side.
    EXPECT_NEAR(Project(camera, 2.0f, {0.0f, 2.0f, 2.0f * up}).x, 1.0f, 1e-4f) << "twice as wide as high";
    // An aspect of 0 would otherwise mean a division by zero; taken as 1, the right edge is as far
    // out as the top one, at 5.77.
    EXPECT_NEAR(Project(camera, 0.0f, {0.0f, 2.0f, up}).x, 1.0f, 1e-4f) << "a bad aspect counts as 1";
}

// -- Colour multipliers and transparency ---------------------------------------------------

TEST(RenderList, NestedColorMultipliersMultiplyIntoMeshesAndTexts) {
    // A colour is multiplied channel by channel with the multipliers on its own object and on all
    // its ancestors, while a multiplier further down has no effect upwards: Arm's alpha of 0.5
    // leaves Figure opaque.
    RenderScene scene;
    GameObject& figure = scene.Object("Figure");
    figure.AddComponent<ColorMultiplier>().Color = {0.5f, 1.0f, 1.0f, 1.0f};
    figure.AddComponent<MeshRenderer>().Color = {1.0f, 0.5f, 1.0f, 1.0f};  // its own object counts
    GameObject& arm = scene.Object("Arm", Vector3(0.0f), &figure);
    arm.AddComponent<ColorMultiplier>().Color = {1.0f, 1.0f, 0.5f, 0.5f};
    scene.Mesh("Hand", Vector3(0.0f), {1.0f, 1.0f, 1.0f, 1.0f}, &arm);
    auto& tag = scene.Object("Tag", Vector3(0.0f), &arm).AddComponent<TextMesh>();
    tag.Text = "Bot";
    tag.Color = {0.0f, 1.0f, 1.0f, 1.0f};
    scene.Mesh("Outside", Vector3(0.0f), {1.0f, 1.0f, 1.0f, 1.0f});

    const RenderList& list = scene.Build();
    ASSERT_EQ(Names(list.Opaque), (std::vector<std::string>{"Figure", "Outside"}));
    EXPECT_TRUE(ColorNear(list.Opaque[0].Colour, {0.5f, 0.5f, 1.0f, 1.0f}));
    EXPECT_TRUE(ColorNear(list.Opaque[1].Colour, {1.0f, 1.0f, 1.0f, 1.0f}));
    ASSERT_EQ(Names(list.Transparent), (std::vector<std::string>{"Hand"}));
    // White times Figure's (0.5, 1, 1, 1) times Arm's (1, 1, 0.5, 0.5). The alpha of 0.5 is also
    // what moves Hand to the transparent list.
    EXPECT_TRUE(ColorNear(list.Transparent[0].Colour, {0.5f, 1.0f, 0.5f, 0.5f}));
    ASSERT_EQ(list.Texts.size(), 1u);
    EXPECT_TRUE(ColorNear(list.Texts[0].Colour, {0.0f, 1.0f, 0.5f, 0.5f}));

    // Clips and tweens reach both colours by name.
    ASSERT_TRUE(figure.GetComponent<MeshRenderer>()->SetProperty("Color", Color{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_TRUE(ColorNear(scene.Build().Opaque[0].Colour, {0.5f, 1.0f, 1.0f, 1.0f}));
    ASSERT_TRUE(figure.GetComponent<ColorMultiplier>()->SetProperty("Color", Color{1.0f, 1.0f, 1.0f, 0.0f}));
    // Alpha 0 on Figure's multiplier reaches Hand and Tag through Arm, so both go although nothing
    // on them changed.
    const RenderList& faded = scene.Build();
    EXPECT_EQ(Names(faded.Opaque), (std::vector<std::string>{"Outside"})) << "one property fades the whole figure";
    EXPECT_TRUE(faded.Transparent.empty());
    EXPECT_TRUE(faded.Texts.empty());
}

// Blending needs the furthest mesh drawn first. The key is the straight-line distance from the
// camera, not the depth along its view: MiddleB is 0 ahead of the camera but 10 away, and so ties
// with MiddleA and MiddleC. Solid is further than all of them and takes no part, as it is opaque.
TEST(RenderList, TransparentMeshesAreSortedBackToFrontFromTheCamera) {
    RenderScene scene;
    const Color glass{1.0f, 1.0f, 1.0f, 0.5f};
    scene.Object("Camera", {0.0f, 0.0f, 0.0f}).AddComponent<Camera>();
    scene.Mesh("Near", {0.0f, 0.0f, 5.0f}, glass);
    scene.Mesh("Far", {0.0f, 0.0f, 20.0f}, glass);
    scene.Mesh("Solid", {0.0f, 0.0f, 30.0f});
    scene.Mesh("MiddleA", {0.0f, 0.0f, 10.0f}, glass);
    scene.Mesh("MiddleB", {0.0f, 10.0f, 0.0f}, glass);  // as far, elsewhere: world order decides
    scene.Mesh("MiddleC", {0.0f, 0.0f, 10.0f}, glass);

    const RenderList& list = scene.Build();
    EXPECT_EQ(Names(list.Transparent), (std::vector<std::string>{"Far", "MiddleA", "MiddleB", "MiddleC", "Near"}));
    EXPECT_EQ(Names(list.Opaque), (std::vector<std::string>{"Solid"}));

    // The old camera must stop counting at once, as both have the same default depth and it would
    // win the tie by world order.
    scene.world.Destroy(*scene.world.FindObjectsOfType<Camera>().front());
    scene.Object("Behind", {0.0f, 0.0f, 25.0f}).AddComponent<Camera>();
    // Many at one distance (more than a sort orders by insertion) still keep world order.
    std::vector<std::string> stacked;
    std::vector<GameObject*> decals;
    // Each decal is about 125 from the new camera at z = 25, further than any other glass mesh, so
    // the forty of them fill the front of the list.
    for (int i = 0; i < 40; ++i) {
        stacked.push_back("Decal" + std::to_string(i));
        decals.push_back(&scene.Mesh(stacked.back(), {0.0f, 1.0f, -100.0f}, glass).Owner());
    }
    std::vector<std::string> furthest = Names(scene.Build().Transparent);
    // Keeps the decals and cuts off the five glass meshes behind them.
    furthest.resize(40);
    EXPECT_EQ(furthest, stacked);
    // Removed before the last check, which expects only the first five. The pointers in `decals`
    // dangle after this.
    for (GameObject* decal : decals) scene.world.DestroyImmediate(*decal);

    // From behind, MiddleB (off to the side) is the furthest; MiddleA and MiddleC keep their order.
    EXPECT_EQ(Names(scene.Build().Transparent),
              (std::vector<std::string>{"MiddleB", "Near", "MiddleA", "MiddleC", "Far"}));
}

// -- Light, fog, texts and billboards ------------------------------------------------------

/// Shows two squares at its object's position.
class Sparks : public Component, public BillboardSource {
public:
    // Appends to a list that all sources share, so it must add to `out` and leave what is already
    // there.
    void AppendBillboards(std::vector<Billboard>& out) const override {
        const Vector3 at = GetTransform().Position();
        out.push_back({at, 0.1f, {1.0f, 1.0f, 0.0f, 1.0f}});
        out.push_back({at + Vector3(0.0f, 1.0f, 0.0f), 0.2f, {1.0f, 0.5f, 0.0f, 1.0f}});
    }
};

// For light and fog the first active, enabled component in world order is taken; texts and
// billboards are gathered from every active, enabled one. The unusable light and fog are placed
// ahead of the good ones, so taking simply the first would give wrong numbers.
TEST(RenderList, CollectsTheSceneLightFogTextsAndBillboards) {
    RenderScene scene;
    EXPECT_FALSE(scene.Build().Fog.Enabled) << "no fog component: no fog";

    auto& off = scene.Object("OffLight").AddComponent<DirectionalLight>();
    off.SetEnabled(false);
    auto& light = scene.Object("Sun").AddComponent<DirectionalLight>();
    light.Direction = {0.0f, -2.0f, 0.0f};
    light.Color = {1.0f, 0.9f, 0.8f, 1.0f};
    light.Intensity = 1.5f;
    light.Ambient = {0.2f, 0.2f, 0.3f, 1.0f};
    scene.Object("Moon").AddComponent<DirectionalLight>().Intensity = 0.1f;
    GameObject& hiddenFog = scene.Object("HiddenFog");
    // Start is 1 here and 10 on the fog that counts, which tells the two apart in the checks.
    hiddenFog.AddComponent<Fog>().Start = 1.0f;
    hiddenFog.SetActive(false);
    auto& fog = scene.Object("Fog").AddComponent<Fog>();
    fog.Color = {0.7f, 0.8f, 0.9f, 1.0f};
    fog.Start = 10.0f;
    fog.End = 50.0f;
    auto& tag = scene.Object("Tag", {1.0f, 2.0f, 3.0f}).AddComponent<TextMesh>();
    tag.Text = "Runner";
    tag.Size = 0.3f;
    scene.Object("Blank").AddComponent<TextMesh>();  // no text: nothing to draw
    scene.Object("Sparks", {0.0f, 4.0f, 0.0f}).AddComponent<Sparks>();
    scene.Object("Off").AddComponent<Sparks>().SetEnabled(false);

    const RenderList& list = scene.Build();
    EXPECT_FLOAT_EQ(list.Light.Direction.y, -1.0f) << "normalised";
    EXPECT_FLOAT_EQ(list.Light.Intensity, 1.5f) << "the first active, enabled light";
    EXPECT_EQ(list.Light.Colour, light.Color);
    EXPECT_EQ(list.Light.Ambient, light.Ambient);
    EXPECT_TRUE(list.Fog.Enabled);
    EXPECT_FLOAT_EQ(list.Fog.Start, 10.0f);
    EXPECT_FLOAT_EQ(list.Fog.End, 50.0f);
    EXPECT_EQ(list.Fog.Colour, fog.Color);
    ASSERT_EQ(list.Texts.size(), 1u);
    EXPECT_EQ(list.Texts[0].Text, "Runner");
    EXPECT_EQ(list.Texts[0].Position, Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(list.Texts[0].Size, 0.3f);
    ASSERT_EQ(list.Particles.size(), 2u);
    // The source stands at y = 4 and puts its second square one unit higher. The disabled source
    // adds nothing, hence two in all.
    EXPECT_EQ(list.Particles[1].Position, Vector3(0.0f, 5.0f, 0.0f));

    tag.Owner().SetActive(false);
    light.SetEnabled(false);
    const RenderList& next = scene.Build();
    EXPECT_TRUE(next.Texts.empty());
    // OffLight is earlier in the world but still disabled, so the search goes on to Moon.
    EXPECT_FLOAT_EQ(next.Light.Intensity, 0.1f) << "the next light takes over";
}

// -- Round shadows -------------------------------------------------------------------------

struct ShadowCase {
    const char* name;
    // The position given to the runner; heights are measured from this point, not from the bottom
    // of its body.
    Vector3 caster;
    std::optional<float> surface;  ///< the height of the surface the shadow lies on
};

// A surface counts when it lies under the caster's x and z and at or below its height, and the
// highest such surface wins. Over the drum at x = 8 both the platform (top 1) and the drum (1 +
// 0.5) qualify, so 1.5 is taken; under the roof, 20.5 is above the caster and drops out. At y =
// 0.5 inside the platform the top is overhead, so there is no shadow. There is a limit on distance
// too: 51 above the platform gives none, while 30 still does.
TEST(RenderList, AShadowLiesOnTheHighestSurfaceBelowItsCaster) {
    // A floor plane left of a gap, a platform right of it (top at 1), a roof high over the floor.
    RenderScene scene;
    MeshRenderer& floor = scene.Mesh("Floor", {-6.0f, 0.0f, 0.0f});
    floor.Shape = PrimitiveKind::Plane;
    floor.Size = {8.0f, 0.0f, 8.0f};
    MeshRenderer& platform = scene.Mesh("Platform", {6.0f, 0.5f, 0.0f});
    platform.Size = {8.0f, 1.0f, 8.0f};
    MeshRenderer& step = scene.Mesh("Step", {8.0f, 1.0f, 0.0f});  // a drum standing on the platform
    step.Shape = PrimitiveKind::Cylinder;
    step.Size = {2.0f, 1.0f, 2.0f};
    MeshRenderer& roof = scene.Mesh("Roof", {-6.0f, 20.0f, 0.0f});
    roof.Shape = PrimitiveKind::RoundedBox;
    roof.Size = {8.0f, 1.0f, 8.0f};
    // Its top is at 1, so a shadow there instead of at 0 would show that the sphere had caught it.
    scene.Mesh("Ball", {-7.0f, 0.5f, 3.0f}).Shape = PrimitiveKind::Sphere;  // spheres catch no shadow

    const std::vector<ShadowCase> cases = {
        {"standing on the platform", {4.0f, 1.0f, 0.0f}, 1.0f},
        {"jumping over the platform", {4.0f, 4.0f, 0.0f}, 1.0f},
        {"over the drum on the platform", {8.0f, 3.0f, 0.0f}, 1.5f},
        {"over the gap", {0.0f, 3.0f, 0.0f}, std::nullopt},
        {"over the floor, under the roof", {-4.0f, 3.0f, 0.0f}, 0.0f},
        {"over the ball, on the floor", {-7.0f, 2.0f, 3.0f}, 0.0f},
        {"on the roof", {-4.0f, 22.0f, 0.0f}, 20.5f},
        {"too high over the platform", {4.0f, 52.0f, 0.0f}, std::nullopt},
        {"inside the platform", {4.0f, 0.5f, 0.0f}, std::nullopt},
    };
    GameObject& runner = scene.Object("Runner");
    runner.GetTransform().SetLocalScale(Vector3(2.0f));
    MeshRenderer& body = runner.AddComponent<MeshRenderer>();
    body.Shape = PrimitiveKind::Capsule;
    body.Size = {0.4f, 1.8f, 0.6f};
    body.CastsShadow = true;
    // With the runner's scale of 2 its top is 0.9 below the runner. If it caught the shadow, the
    // case over the gap would find a surface at 2.1 where none is expected.
    MeshRenderer& foot = scene.Mesh("Foot", {0.0f, -0.5f, 0.0f}, {}, &runner);  // a caster's own parts catch none
    foot.Size = {0.3f, 0.1f, 0.3f};
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.name);
        runner.GetTransform().SetLocalPosition(c.caster);
        const RenderList& list = scene.Build();
        // An ASSERT ends the whole test, not just this case; it guards the access to Shadows[0]
        // below.
        ASSERT_EQ(list.Shadows.size(), c.surface ? 1u : 0u);
        if (!c.surface) continue;
        const ShadowItem& shadow = list.Shadows[0];
        EXPECT_FLOAT_EQ(shadow.Center.x, c.caster.x);
        EXPECT_FLOAT_EQ(shadow.Center.y, *c.surface);
        EXPECT_FLOAT_EQ(shadow.Center.z, c.caster.z);
        // The sides are 0.4 and 0.6; the wider one, times the scale of 2 and halved, is 0.6.
        EXPECT_FLOAT_EQ(shadow.Radius, 0.6f) << "half the wider of x and z, scaled";
    }

    // Higher above its surface, the shadow fades; standing on it, it is at its strongest.
    float previous = 2.0f;
    for (const float height : {0.0f, 1.0f, 5.0f, 30.0f}) {
        // x = 4 is over the platform and clear of the drum, which begins at x = 7, so the surface
        // stays at 1.
        runner.GetTransform().SetLocalPosition({4.0f, 1.0f + height, 0.0f});
        const float opacity = scene.Build().Shadows.at(0).Opacity;
        if (height == 0.0f) {
            EXPECT_FLOAT_EQ(opacity, MeshRenderer::ShadowOpacity);
        }
        EXPECT_LT(opacity, previous) << "at " << height;
        EXPECT_GT(opacity, 0.0f);
        previous = opacity;
    }

    body.CastsShadow = false;
    EXPECT_TRUE(scene.Build().Shadows.empty());
    body.CastsShadow = true;
    // The runner is still 30 above the platform, where it had a shadow a moment ago, so only the
    // missing surface can explain the empty list.
    platform.SetEnabled(false);
    step.SetEnabled(false);
    EXPECT_TRUE(scene.Build().Shadows.empty()) << "a hidden platform catches no shadow";
}

}  // namespace
}  // namespace engine::render::testing
