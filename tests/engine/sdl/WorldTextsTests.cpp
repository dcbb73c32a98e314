#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/sdl/WorldTexts.h"

namespace engine::sdl {
namespace {

/// A camera at the origin looking down +z with a 90° vertical field of view, in a 400 × 800
/// window: at distance d, the window's height spans 2d world units.
struct TextScene {
    TextScene() {
        list.HasCamera = true;
        list.Camera.Position = Vector3(0.0f);
        list.Camera.Rotation = IdentityRotation();
        list.Camera.FieldOfView = 90.0f;
        list.Camera.Near = 0.5f;
        list.Camera.Far = 100.0f;
        window.Points = window.Pixels = {400.0f, 800.0f};
    }
    void Add(std::string text, Vector3 position, float size = 1.0f, float alpha = 1.0f) {
        list.Texts.push_back({std::move(text), position, size, {1.0f, 1.0f, 1.0f, alpha}});
    }
    std::vector<std::string> Placed() const {
        std::vector<std::string> names;
        for (const auto& placed : PlaceWorldTexts(list, window)) names.push_back(placed.Item->Text);
        return names;
    }

    render::RenderList list;
    ui::WindowMetrics window;
};

TEST(WorldTexts, LandWhereTheCameraSeesThemScaledWithDistance) {
    TextScene scene;
    scene.Add("ahead", {0.0f, 0.0f, 10.0f});
    scene.Add("up right", {5.0f, 5.0f, 10.0f});
    const auto placed = PlaceWorldTexts(scene.list, scene.window);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_NEAR(placed[0].Baseline.x, 200.0f, 1e-2f);
    EXPECT_NEAR(placed[0].Baseline.y, 400.0f, 1e-2f);
    // 20 world units span 800 pixels at distance 10: a 1-unit line is 40 pixels.
    EXPECT_NEAR(placed[0].PixelSize, 40.0f, 1e-2f);
    EXPECT_NEAR(placed[0].Depth, 10.0f, 1e-3f);
    // Half the window's height up (y down in draw pixels) and, at the aspect of 1 : 2, 5 units
    // right is the right edge.
    EXPECT_NEAR(placed[1].Baseline.x, 400.0f, 1e-2f);
    EXPECT_NEAR(placed[1].Baseline.y, 200.0f, 1e-2f);

    scene.list.Texts.clear();
    scene.Add("far", {0.0f, 0.0f, 40.0f});
    EXPECT_NEAR(PlaceWorldTexts(scene.list, scene.window).at(0).PixelSize, 10.0f, 1e-2f) << "four times as far";
}

TEST(WorldTexts, FarthestFirstAndOnlyWhatTheCameraCanShow) {
    TextScene scene;
    scene.Add("near", {0.0f, 0.0f, 3.0f});
    scene.Add("behind", {0.0f, 0.0f, -5.0f});
    scene.Add("far", {1.0f, 0.0f, 50.0f});
    scene.Add("past the far plane", {0.0f, 0.0f, 150.0f});
    scene.Add("closer than the near plane", {0.0f, 0.0f, 0.2f});
    scene.Add("", {0.0f, 0.0f, 5.0f});
    scene.Add("invisible", {0.0f, 0.0f, 5.0f}, 1.0f, 0.0f);
    scene.Add("middle", {0.0f, 0.0f, 20.0f});
    EXPECT_EQ(scene.Placed(), (std::vector<std::string>{"far", "middle", "near"}));

    scene.list.HasCamera = false;
    EXPECT_TRUE(scene.Placed().empty()) << "no camera, no texts";
}

TEST(WorldTexts, FollowTheCamerasPlacement) {
    TextScene scene;
    // Turned to look down +x from 10 units up: a text 10 units along x at that height is ahead.
    scene.list.Camera.Position = {0.0f, 10.0f, 0.0f};
    scene.list.Camera.Rotation = EulerDegrees({0.0f, 90.0f, 0.0f});
    scene.Add("ahead", {10.0f, 10.0f, 0.0f});
    scene.Add("where it looked before", {0.0f, 10.0f, 10.0f});
    const auto placed = PlaceWorldTexts(scene.list, scene.window);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].Item->Text, "ahead");
    EXPECT_NEAR(placed[0].Baseline.x, 200.0f, 1e-2f);
    EXPECT_NEAR(placed[0].Baseline.y, 400.0f, 1e-2f);
}

}  // namespace
}  // namespace engine::sdl
