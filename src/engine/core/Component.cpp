/*
 * Forwards a component's look-ups to its owner, which must be set before they are called, and
 * reports changes of the enabled flag to the world.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Transform& Component::GetTransform() const { return _owner->GetTransform(); }

World& Component::GetWorld() const { return _owner->GetWorld(); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    // Stored before RefreshComponent, so the world sees the new state.
    _enabled = enabled;
    _owner->GetWorld().RefreshComponent(*this);
}

bool Component::IsActiveAndEnabled() const { return _enabled && !_destroyed && _owner->ActiveInHierarchy(); }

}  // namespace engine
