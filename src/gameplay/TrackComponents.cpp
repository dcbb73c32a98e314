/*
 * Makes the track objects and their collider forwarders known to the process-wide component
 * registry. Scenes refer to the types by these strings, so changing one cuts off the scenes that
 * already use it.
 */
#include "gameplay/TrackComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodec.h"
#include "gameplay/ColliderHelper.h"
#include "gameplay/TrackObjects.h"

namespace gameplay {

void RegisterTrackComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    registry.RegisterOnce<ColliderHelper>("ColliderHelper");
    registry.RegisterOnce<ColliderHelper2d>("ColliderHelper2d");
    registry.RegisterOnce<Obstacle>("Obstacle");
    registry.RegisterOnce<Puddle>("Puddle");
    registry.RegisterOnce<Heart>("Heart");
    registry.RegisterOnce<MovingPlatform>("MovingPlatform");
    registry.RegisterOnce<Finish>("Finish");
}

}  // namespace gameplay
