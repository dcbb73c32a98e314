/*
 * Computes easing curves for progress between 0 and 1. Evaluate settles both ends first, then
 * picks a curve by the enum value. Most families are written only as their in-curve, and the Out
 * and InOut templates derive the other two shapes by mirroring it. Bounce is the exception: its
 * out-curve is the one written down and the in-curve is mirrored from it. No state is kept between
 * calls.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::tween {

namespace {

constexpr float Pi = std::numbers::pi_v<float>;
constexpr float BackOvershoot = 1.70158f;

// Joins four parabolas with the same steepness. Since 2.75 * 2.75 = 7.5625, the first arc reaches
// exactly 1 at t = 1 / 2.75. Each later arc is shifted to its own lowest point and raised so that
// it meets its neighbour at 1: at t = 2 / 2.75 the third gives 0.0625 + 0.9375. Changing one
// constant alone breaks these joins.
float OutBounce(float t) {
    constexpr float strength = 7.5625f;
    constexpr float span = 2.75f;
    if (t < 1.0f / span) return strength * t * t;
    if (t < 2.0f / span) {
        t -= 1.5f / span;
        return strength * t * t + 0.75f;
    }
    if (t < 2.5f / span) {
        t -= 2.25f / span;
        return strength * t * t + 0.9375f;
    }
    t -= 2.625f / span;
    return strength * t * t + 0.984375f;
}

float InElastic(float t) {
    // The formula gives only roughly 0 and 1 at the ends, so these are returned as they are.
    if (t <= 0.0f || t >= 1.0f) return t;
    return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * (2.0f * Pi / 3.0f));
}

/// An in-curve mirrored into an out-curve and an in-out curve.
template <class In>
float Out(In in, float t) {
    // Turns the curve half a turn about its middle. For quad at t = 0.25, in(0.75) is 0.5625, so
    // the result is 0.4375.
    return 1.0f - in(1.0f - t);
}
template <class In>
float InOut(In in, float t) {
    // Squeezes the in-curve into the first half and its mirror into the second; both give 0.5 at
    // the middle if in(1) is 1. Quad gives 0.125 at t = 0.25 and 0.875 at 0.75.
    return t < 0.5f ? in(2.0f * t) * 0.5f : 1.0f - in(2.0f - 2.0f * t) * 0.5f;
}

float Power(float t, int power) {
    float result = t;
    for (int i = 1; i < power; ++i) result *= t;
    return result;
}

}  // namespace

float Evaluate(Ease ease, float t) noexcept {
    if (!(t > 0.0f)) return 0.0f;  // also for NaN
    // Returning the ends here keeps them exact, whatever rounding a curve would add.
    if (t >= 1.0f) return 1.0f;
    const auto sine = [](float x) { return 1.0f - std::cos(x * Pi * 0.5f); };
    const auto quad = [](float x) { return Power(x, 2); };
    const auto cubic = [](float x) { return Power(x, 3); };
    const auto quart = [](float x) { return Power(x, 4); };
    const auto quint = [](float x) { return Power(x, 5); };
    // Without the lower check the curve would give 2^-10, about 0.001, at x = 0.
    const auto expo = [](float x) { return x <= 0.0f ? 0.0f : (x >= 1.0f ? 1.0f : std::pow(2.0f, 10.0f * x - 10.0f)); };
    const auto circ = [](float x) { return 1.0f - std::sqrt(std::max(0.0f, 1.0f - x * x)); };
    // Dips below zero before rising: x = 0.5 gives about -0.088. At x = 1 the overshoot cancels
    // out and leaves 1.
    const auto back = [](float x) { return x * x * ((BackOvershoot + 1.0f) * x - BackOvershoot); };
    const auto elastic = [](float x) { return InElastic(x); };
    const auto bounce = [](float x) { return 1.0f - OutBounce(1.0f - x); };
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return sine(t);
        case Ease::OutSine: return Out(sine, t);
        case Ease::InOutSine: return InOut(sine, t);
        case Ease::InQuad: return quad(t);
        case Ease::OutQuad: return Out(quad, t);
        case Ease::InOutQuad: return InOut(quad, t);
        case Ease::InCubic: return cubic(t);
        case Ease::OutCubic: return Out(cubic, t);
        case Ease::InOutCubic: return InOut(cubic, t);
        case Ease::InQuart: return quart(t);
        case Ease::OutQuart: return Out(quart, t);
        case Ease::InOutQuart: return InOut(quart, t);
        case Ease::InQuint: return quint(t);
        case Ease::OutQuint: return Out(quint, t);
        case Ease::InOutQuint: return InOut(quint, t);
        case Ease::InExpo: return expo(t);
        case Ease::OutExpo: return Out(expo, t);
        case Ease::InOutExpo: return InOut(expo, t);
        case Ease::InCirc: return circ(t);
        case Ease::OutCirc: return Out(circ, t);
        case Ease::InOutCirc: return InOut(circ, t);
        case Ease::InBack: return back(t);
        case Ease::OutBack: return Out(back, t);
        case Ease::InOutBack: return InOut(back, t);
        case Ease::InElastic: return elastic(t);
        case Ease::OutElastic: return Out(elastic, t);
        case Ease::InOutElastic: return InOut(elastic, t);
        case Ease::InBounce: return bounce(t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce: return InOut(bounce, t);
    }
    // A value that matches no enumerator plays as linear.
    return t;
}

}  // namespace engine::tween
