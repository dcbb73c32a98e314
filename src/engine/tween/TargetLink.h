#pragma once

#include <memory>

#include "engine/core/Component.h"

namespace engine {
class GameObject;
}

namespace engine::tween {

/// A hidden component that tells tweens whether their target object still exists: its flag turns
/// false when the object (and with it this component) is freed, so a tween never reaches through
/// a pointer to a freed object.
class TargetLink final : public Component {
public:
    /// A link whose object is alive.
    TargetLink() : _alive(std::make_shared<bool>(true)) {}
    /// The object is being freed: its tweens must not reach it any more.
    ~TargetLink() override { *_alive = false; }

    /// The life flag of `object`, adding the link on first use.
    static std::shared_ptr<const bool> LifeOf(GameObject& object);

private:
    std::shared_ptr<bool> _alive;
};

}  // namespace engine::tween
