/*
 * Finds or adds an object's link, so tweens on one object share one flag.
 */
#include "engine/tween/TargetLink.h"

#include "engine/core/GameObject.h"

namespace engine::tween {

std::shared_ptr<const bool> TargetLink::LifeOf(GameObject& object) {
    auto* link = object.GetComponent<TargetLink>();
    if (!link) link = &object.AddComponent<TargetLink>();
    return link->_alive;
}

}  // namespace engine::tween
