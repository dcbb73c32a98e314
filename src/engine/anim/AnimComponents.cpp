/*
 * Makes the animation components known to the global registry by name.
 */
#include "engine/anim/AnimComponents.h"

#include <typeindex>

#include "engine/anim/Animator.h"
#include "engine/anim/LookAtConstraint.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/anim/PositionConstraint.h"
#include "engine/anim/UiAnimationPlayer.h"
#include "engine/core/ComponentRegistry.h"

namespace engine::anim {

void RegisterAnimComponents() {
    ComponentRegistry& registry = ComponentRegistry::Global();
    // The text is also what a clip curve's `component` is compared with, so changing it stops
    // curves that use the old name from finding the component.
    registry.RegisterOnce<Animator>("Animator");
    registry.RegisterOnce<UiAnimationPlayer>("UiAnimationPlayer");
    registry.RegisterOnce<PositionConstraint>("PositionConstraint");
    registry.RegisterOnce<LookAtConstraint>("LookAtConstraint");
    registry.RegisterOnce<ParticleEffect>("ParticleEffect");
}

}  // namespace engine::anim
