/*
 * Tests what each kind of tween does to its target: plain numbers, rotations, local position and
 * scale, shakes, and properties found by name. Most tests use a linear ease where a value is
 * checked midway, so that it can be worked out by hand, and leave the default ease where only the
 * end counts. Shakes are random, so they are checked by their bounds, their return to the start
 * and their repeatability under a seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "TweenTestSupport.h"
#include "engine/core/Random.h"
#include "util/Errors.h"

namespace engine::tween::testing {
namespace {

TEST(TweenKinds, FloatAndIntValuesGoThroughTheirGetterAndSetter) {
    TweenFixture fixture;
    float timerScale = 2.0f;
    int coins = 10;
    std::vector<int> shown;
    fixture.tweens.Value([&] { return timerScale; }, [&](float v) { timerScale = v; }, -1.0f, 0.5f)
        .SetEase(Ease::Linear);
    fixture.tweens.IntValue([&] { return coins; }, [&](int v) { shown.push_back(coins = v); }, 110, 1.0f)
        .SetEase(Ease::Linear);
    fixture.engine.RunFrames(15);
    // 15 of 30 frames take the value halfway from 2 to -1, which is 2 - 1.5 = 0.5.
    EXPECT_NEAR(timerScale, 0.5f, 1e-4f);
    EXPECT_EQ(coins, 35) << "a quarter of the way from 10 to 110, rounded";
    fixture.engine.RunFrames(45);
    EXPECT_EQ(timerScale, -1.0f);
    EXPECT_EQ(coins, 110);
    // The setter is called once per frame, including the last one, and not for reading the start.
    // Entry 29 therefore belongs to frame 30.
    ASSERT_EQ(shown.size(), 60u);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i - 1], shown[i]) << "counts up";
    EXPECT_EQ(shown[29], 60) << "halfway rounds to the nearest whole number";
}

TEST(TweenKinds, RotationTurnsTheShortWayRound) {
    struct Case {
        float fromYaw, toYaw, midYaw;
    };
    // From 170 to -170 degrees is 20 degrees through 180, not 340 through 0.
    for (const Case& c : {Case{170.0f, -170.0f, 180.0f}, Case{-10.0f, 30.0f, 10.0f}, Case{0.0f, 270.0f, -45.0f}}) {
        SCOPED_TRACE(c.fromYaw);
        TweenFixture fixture;
        Transform& wheel = fixture.MakeObject("wheel");
        wheel.SetRotation(EulerDegrees(Vector3(0.0f, c.fromYaw, 0.0f)));
        const Quaternion to = EulerDegrees(Vector3(0.0f, c.toYaw, 0.0f));
        fixture.tweens.Rotate(wheel, to, 1.0f).SetEase(Ease::Linear);
        fixture.engine.RunFrames(30);
        const Quaternion mid = EulerDegrees(Vector3(0.0f, c.midYaw, 0.0f));
        // A rotation may come back as either of two opposite quaternions, so only the size of the
        // dot product counts; 1 means the same rotation.
        EXPECT_NEAR(std::abs(glm::dot(wheel.Rotation(), mid)), 1.0f, 1e-4f);
        fixture.engine.RunFrames(30);
        EXPECT_NEAR(std::abs(glm::dot(wheel.Rotation(), to)), 1.0f, 1e-6f);
    }
}

TEST(TweenKinds, LocalPositionAndScaleMoveRelativeToTheParent) {
    TweenFixture fixture;
    Transform& parent = fixture.MakeObject("window", Vector3(100.0f, 0.0f, 0.0f));
    Transform& child = fixture.engine.GetWorld().CreateObject("button", &parent).GetTransform();
    fixture.tweens.MoveLocal(child, Vector3(0.0f, 5.0f, 0.0f), 0.5f);
    fixture.tweens.Scale(child, Vector3(1.0f, 2.0f, 3.0f), 0.5f);
    fixture.engine.RunFrames(30);
    EXPECT_EQ(child.LocalPosition(), Vector3(0.0f, 5.0f, 0.0f));
    // The local x ends at 0, so a world x of 100 comes from the parent alone. A tween that wrote
    // world positions would pull the child to 0.
    EXPECT_NEAR(child.Position().x, 100.0f, 1e-4f);
    EXPECT_EQ(child.LocalScale(), Vector3(1.0f, 2.0f, 3.0f));
}

TEST(TweenKinds, ShakingStaysWithinItsStrengthAndReturnsToTheStart) {
    struct Case {
        Vector3 strength;
        bool fadeOut;
    };
    for (const Case& c : {Case{Vector3(2.0f, 1.0f, 0.0f), true}, Case{Vector3(0.5f), false}}) {
        TweenFixture fixture;
        Transform& window = fixture.MakeObject("window", Vector3(3.0f, 4.0f, 5.0f));
        const Vector3 start = window.LocalPosition();
        Vector3 largest(0.0f);
        int moved = 0;
        Tween shake = fixture.tweens.Shake(window, 0.5f, c.strength, 20.0f, 90.0f, false, c.fadeOut).OnUpdate([&] {
            const Vector3 offset = glm::abs(window.LocalPosition() - start);
            // Keeps the largest offset of each axis separately, because the strength is a limit
            // per axis; a strength of 0 on z must hold that axis still.
            largest = glm::max(largest, offset);
            if (offset != Vector3(0.0f)) ++moved;
        });
        fixture.engine.RunFrames(30);
        EXPECT_TRUE(shake.IsComplete());
        EXPECT_EQ(window.LocalPosition(), start) << "back where it started";
        // The last frame puts the window back and adds nothing to the count, so more than 20 of
        // the 30 frames have to show a real offset.
        EXPECT_GT(moved, 20);
        for (int axis = 0; axis < 3; ++axis) EXPECT_LE(largest[axis], c.strength[axis] + 1e-5f) << "axis " << axis;
        // The upper limits alone would also pass for a shake that hardly moves. For strength (2,
        // 1, 0) the largest offsets must have a length above 0.25 * 2.236, about 0.56.
        EXPECT_GT(glm::length(largest), 0.25f * glm::length(c.strength)) << "it does shake";
    }
}

TEST(TweenKinds, ShakesRepeatWithTheSeedAndCanSnapToWholeNumbers) {
    const auto path = [](std::uint64_t seed, bool snapping) {
        // Each path gets an engine of its own, since the shared fixture offers no way to choose
        // the seed and an engine used twice would carry on with its random numbers.
        Engine engine({.Seed = seed});
        Transform& window = engine.GetWorld().CreateObject("window").GetTransform();
        std::vector<Vector3> positions;
        TweenManager::Of(engine).Shake(window, 0.5f, Vector3(20.0f, 20.0f, 0.0f), 10.0f, 90.0f, snapping).OnUpdate([&] {
            positions.push_back(window.LocalPosition());
        });
        engine.RunFrames(30);
        return positions;
    };
    EXPECT_EQ(path(3, false), path(3, false));
    EXPECT_NE(path(3, false), path(4, false));
    // The window starts at the origin, so its positions are the snapped offsets themselves and can
    // be tested for whole numbers.
    for (const Vector3& position : path(3, true)) EXPECT_EQ(position, glm::round(position));
}

TEST(TweenKinds, PropertiesOfATargetAreTweenedByName) {
    TweenFixture fixture;
    Panel& panel = fixture.engine.GetWorld().CreateObject("panel").AddComponent<Panel>();
    panel.Alpha = 0.0f;
    panel.Tint = Color{1.0f, 0.0f, 0.0f, 1.0f};
    const Color timerRed{0.9f, 0.1f, 0.2f, 0.5f};
    fixture.tweens.Fade(panel, 1.0f, 0.5f).SetEase(Ease::Linear);
    fixture.tweens.ColorTo(panel, timerRed, 0.5f);
    fixture.tweens.AnchorMove(panel, Vector2(0.0f, -300.0f), 0.5f);
    // Writes the same property as the anchor move above. The delay keeps them apart: that one ends
    // at 0.5 s, this one runs from 1.0 to 1.1 s and is done well before frame 90.
    fixture.tweens.Property(panel, "AnchoredPosition", Vector2(0.0f), 0.1f).SetDelay(1.0f);
    fixture.engine.RunFrames(15);
    EXPECT_NEAR(panel.Alpha, 0.5f, 1e-4f);
    fixture.engine.RunFrames(15);
    EXPECT_EQ(panel.Alpha, 1.0f);
    EXPECT_EQ(panel.Tint, timerRed);
    EXPECT_EQ(panel.Anchored, Vector2(0.0f, -300.0f));
    fixture.engine.RunFrames(60);
    EXPECT_EQ(panel.Anchored, Vector2(0.0f));

    // Both mistakes, an unknown name and a value of the wrong kind, are reported when the tween is
    // created, before a frame runs.
    EXPECT_THROW(fixture.tweens.Property(panel, "Missing", 1.0f, 1.0f), util::ArgumentException);
    EXPECT_THROW(fixture.tweens.Property(panel, "Alpha", Vector2(1.0f), 1.0f), util::ArgumentException)
        << "the end value must be of the property's kind";
}

}  // namespace
}  // namespace engine::tween::testing
