#pragma once

#include <string_view>

namespace engine::anim {

/// A component that takes animation events; components take it as a second base beside
/// `Component`. Clip events call it on every receiver of the animated object.
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;

    /// Called when playback passes an event of `name` (such as "OnStartMove"); returns whether the
    /// receiver handled it.
    virtual bool OnAnimationEvent(std::string_view name) = 0;
};

}  // namespace engine::anim
