#include "gameplay/StickmanComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/core/FieldCodec.h"
#include "gameplay/BotStickmanController.h"
#include "gameplay/PlayerStickmanController.h"
#include "gameplay/StickmanTag.h"

namespace gameplay {

void RegisterStickmanComponents() {
    static const bool registered = [] {
        engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
        registry.Register<PlayerStickmanController>("PlayerStickmanController");
        registry.Register<BotStickmanController>("BotStickmanController");
        registry.Register<StickmanTag>("StickmanTag");
        return true;
    }();
    (void)registered;
}

}  // namespace gameplay
