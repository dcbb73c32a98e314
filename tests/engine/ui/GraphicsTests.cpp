/*
 * Checks how graphics work out what they draw: alpha multiplied through CanvasGroups, properties
 * set by name, aspect-fitted sprites and text alignment points. One scene serves the image checks,
 * and the drawn values are read again straight after a change, without another frame.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

namespace engine::ui::testing {
namespace {

TEST(Graphics, ColoursAndAlphaMultiplyDownTheGroups) {
    UiScene ui;
    RectTransform& panel = ui.Panel("Panel", {0, 0, 100, 100});
    auto& outer = ui.canvasObject.AddComponent<CanvasGroup>();
    auto& inner = panel.Owner().AddComponent<CanvasGroup>();
    auto& image = *panel.Owner().GetComponent<Image>();
    image.Color = {1, 0.5f, 0.25f, 0.8f};
    outer.Alpha = 0.5f;
    inner.Alpha = 0.5f;
    ui.engine.RunFrame();
    // The groups multiply only alpha: 0.8 × 0.5 × 0.5 = 0.2, while green stays 0.5.
    EXPECT_FLOAT_EQ(image.DrawnColor().a, 0.2f);
    EXPECT_FLOAT_EQ(image.DrawnColor().g, 0.5f);
    inner.SetEnabled(false);
    EXPECT_FLOAT_EQ(image.DrawnColor().a, 0.4f) << "a disabled group counts for nothing";

    PropertyTarget& group = outer;
    ASSERT_TRUE(group.SetProperty("Alpha", 0.25f));
    EXPECT_FLOAT_EQ(std::get<float>(*group.GetProperty("Alpha")), 0.25f);
    // A value of the wrong type is refused by returning false, as is a name the target does not
    // have.
    EXPECT_FALSE(group.SetProperty("Alpha", Vector2(1, 1)));
    PropertyTarget& tint = image;
    ASSERT_TRUE(tint.SetProperty("Color", Color{0, 1, 0, 1}));
    EXPECT_EQ(image.Color, (Color{0, 1, 0, 1}));
    EXPECT_EQ(std::get<Color>(*tint.GetProperty("Color")), (Color{0, 1, 0, 1}));
    EXPECT_FALSE(tint.SetProperty("Alpha", 1.0f));

    // A 200 x 100 sprite in a 100 x 100 box keeps its shape only when asked to.
    image.Sprite.Width = 200;
    image.Sprite.Height = 100;
    EXPECT_TRUE(RectNear(image.DrawnRect(), {0, 0, 100, 100}));
    image.PreserveAspect = true;
    // Fitting 200 x 100 into 100 x 100 halves it to 100 x 50, centred with 25 left below and
    // above.
    EXPECT_TRUE(RectNear(image.DrawnRect(), {0, 25, 100, 50}));
    image.Sprite.Width = 50;
    EXPECT_TRUE(RectNear(image.DrawnRect(), {25, 0, 50, 100}));

    Text text;
    const struct {
        TextAlignment alignment;
        Vector2 point;
    } alignments[] = {{TextAlignment::TopLeft, {0, 1}}, {TextAlignment::Center, {0.5f, 0.5f}},
                      {TextAlignment::Right, {1, 0.5f}}, {TextAlignment::Bottom, {0.5f, 0}}};
    for (const auto& a : alignments) {
        text.Alignment = a.alignment;
        EXPECT_EQ(text.AlignmentPoint(), a.point);
    }
}

}  // namespace
}  // namespace engine::ui::testing
