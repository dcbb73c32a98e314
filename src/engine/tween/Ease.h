#pragma once

#include <cstdint>

namespace engine::tween {

/// How a tween's progress maps onto its value: linear, or the in / out / in-out curves of the
/// usual families. Every curve starts at 0 and ends at 1 exactly; back and elastic overshoot.
enum class Ease : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

/// The eased value of progress `t` in [0, 1] (values outside are clamped).
float Evaluate(Ease ease, float t) noexcept;

}  // namespace engine::tween
