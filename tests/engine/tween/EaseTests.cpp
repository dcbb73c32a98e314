/*
 * Checks the easing curves against a table of curve families, then checks which curve a tween ends
 * up using. Both curve tests walk the same table, so a family added there is covered without new
 * test code. One formula value per family is enough, because the out and in-out curves follow from
 * the in-curve by symmetry. The last test runs tweens through an engine and tells the curves apart
 * by the value reached after half a second.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TweenTestSupport.h"
#include "engine/tween/Ease.h"

namespace engine::tween::testing {
namespace {

/// Rising all the way, bouncing within [0, 1], or leaving [0, 1] on the way.
enum class Shape { Rises, Bounces, Overshoots };

struct EaseCase {
    const char* name;
    Ease in, out, inOut;
    // The out-curve's midpoint is 1 minus this, so Bounce's 0.234375 also stands for 0.765625. It
    // may be negative: Back gives 0.25 * (1.35079 - 1.70158), about -0.0877.
    float inAtHalf;  ///< the in-curve at t = 0.5, from its formula
    Shape shape;
};

const std::vector<EaseCase>& Families() {
    static const std::vector<EaseCase> families{
        {"Sine", Ease::InSine, Ease::OutSine, Ease::InOutSine, 1.0f - std::cos(0.25f * 3.14159265f), Shape::Rises},
        {"Quad", Ease::InQuad, Ease::OutQuad, Ease::InOutQuad, 0.25f, Shape::Rises},
        {"Cubic", Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, 0.125f, Shape::Rises},
        {"Quart", Ease::InQuart, Ease::OutQuart, Ease::InOutQuart, 0.0625f, Shape::Rises},
        {"Quint", Ease::InQuint, Ease::OutQuint, Ease::InOutQuint, 0.03125f, Shape::Rises},
        {"Expo", Ease::InExpo, Ease::OutExpo, Ease::InOutExpo, 0.03125f, Shape::Rises},
        {"Circ", Ease::InCirc, Ease::OutCirc, Ease::InOutCirc, 1.0f - std::sqrt(0.75f), Shape::Rises},
        {"Back", Ease::InBack, Ease::OutBack, Ease::InOutBack, 0.25f * (2.70158f * 0.5f - 1.70158f), Shape::Overshoots},
        {"Elastic", Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, -0.015625f, Shape::Overshoots},
        {"Bounce", Ease::InBounce, Ease::OutBounce, Ease::InOutBounce, 0.234375f, Shape::Bounces},
    };
    return families;
}

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndHitsItsMidpoint) {
    EXPECT_EQ(Evaluate(Ease::Linear, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::Linear, 0.5f), 0.5f);
    EXPECT_EQ(Evaluate(Ease::Linear, 1.0f), 1.0f);
    for (const EaseCase& family : Families()) {
        SCOPED_TRACE(family.name);
        for (const Ease ease : {family.in, family.out, family.inOut}) {
            // The ends are compared exactly. A bare 2^(10t - 10) is about 0.001 at t = 0, so an
            // exponential curve has to pin its ends instead of relying on its formula.
            EXPECT_EQ(Evaluate(ease, 0.0f), 0.0f);
            EXPECT_EQ(Evaluate(ease, 1.0f), 1.0f);
            EXPECT_EQ(Evaluate(ease, -0.5f), 0.0f) << "progress is clamped";
            EXPECT_EQ(Evaluate(ease, 1.5f), 1.0f);
        }
        EXPECT_NEAR(Evaluate(family.in, 0.5f), family.inAtHalf, 1e-5f);
        EXPECT_NEAR(Evaluate(family.out, 0.5f), 1.0f - family.inAtHalf, 1e-5f);
        EXPECT_NEAR(Evaluate(family.inOut, 0.5f), 0.5f, 1e-5f);
    }
}

TEST(Ease, OutMirrorsInAndInOutIsSymmetric) {
    for (const EaseCase& family : Families()) {
        SCOPED_TRACE(family.name);
        float previous = 0.0f;
        for (int i = 1; i < 20; ++i) {
            const float t = static_cast<float>(i) / 20.0f;
            EXPECT_NEAR(Evaluate(family.out, t), 1.0f - Evaluate(family.in, 1.0f - t), 1e-5f) << "t = " << t;
            EXPECT_NEAR(Evaluate(family.inOut, t) + Evaluate(family.inOut, 1.0f - t), 1.0f, 1e-5f) << "t = " << t;
            // t * 0.5 stays in the first half, where the in-out curve is the in-curve at half
            // size. The symmetry check above carries this over to the second half.
            EXPECT_NEAR(Evaluate(family.inOut, t * 0.5f), Evaluate(family.in, t) * 0.5f, 1e-5f) << "t = " << t;
            const float value = Evaluate(family.in, t);
            if (family.shape == Shape::Rises) {
                EXPECT_GE(value, previous) << "t = " << t;
            }
            if (family.shape != Shape::Overshoots) {
                EXPECT_GE(value, 0.0f) << "t = " << t;
                EXPECT_LE(value, 1.0f) << "t = " << t;
            }
            previous = value;
        }
    }
    // By the Back formula, t = 0.2 gives 0.04 * (0.540316 - 1.70158), about -0.046. The mirrored
    // out-curve is therefore about 1.046 at 0.8.
    EXPECT_LT(Evaluate(Ease::InBack, 0.2f), 0.0f) << "back pulls back first";
    EXPECT_GT(Evaluate(Ease::OutBack, 0.8f), 1.0f) << "and overshoots on the way out";
}

TEST(Ease, TweensTakeTheManagersDefaultUnlessTheySetTheirOwn) {
    TweenFixture fixture;
    float plain = 0.0f;
    float linear = 0.0f;
    float later = 0.0f;
    auto defaulted = fixture.tweens.Value([&] { return plain; }, [&](float v) { plain = v; }, 1.0f, 1.0f);
    EXPECT_EQ(defaulted.GetEase(), Ease::OutQuad);
    fixture.tweens.Value([&] { return linear; }, [&](float v) { linear = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    // Changed after the first tween was made but before a frame has run. That tween still follows
    // OutQuad below, so the default is taken when a tween is created, not when it starts.
    fixture.tweens.SetDefaultEase(Ease::InCubic);
    fixture.tweens.Value([&] { return later; }, [&](float v) { later = v; }, 1.0f, 1.0f);
    fixture.engine.RunFrames(30);  // half a second
    // At the halfway point OutQuad gives 1 - 0.5 * 0.5 = 0.75, Linear 0.5 and InCubic 0.5^3 =
    // 0.125.
    EXPECT_NEAR(plain, 0.75f, 1e-4f);
    EXPECT_NEAR(linear, 0.5f, 1e-4f);
    EXPECT_NEAR(later, 0.125f, 1e-4f);
}

}  // namespace
}  // namespace engine::tween::testing
