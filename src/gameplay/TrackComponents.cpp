#include "gameplay/TrackComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodec.h"
#include "gameplay/ColliderHelper.h"
#include "gameplay/TrackObjects.h"

namespace gameplay {

void RegisterTrackComponents() {
    static const bool registered = [] {
        engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
        registry.Register<ColliderHelper>("ColliderHelper");
        registry.Register<ColliderHelper2d>("ColliderHelper2d");
        registry.Register<Obstacle>("Obstacle");
        registry.Register<Puddle>("Puddle");
        registry.Register<Heart>("Heart");
        registry.Register<MovingPlatform>("MovingPlatform");
        registry.Register<Finish>("Finish");
        return true;
    }();
    (void)registered;
}

}  // namespace gameplay
