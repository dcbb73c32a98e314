#pragma once

namespace engine::anim {

/// Registers the animation component types with the global registry under their class names
/// ("Animator", "UiAnimationPlayer", "PositionConstraint", "LookAtConstraint", "ParticleEffect");
/// types already registered are left as they are, so calling it again is harmless.
void RegisterAnimComponents();

}  // namespace engine::anim
