#include "app/AppComponents.h"

#include "app/PlayerModelService.h"
#include "engine/core/ComponentRegistry.h"

namespace app {

void RegisterAppComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    if (!registry.Find("PlayerModelService")) registry.Register<PlayerModelService>("PlayerModelService");
}

}  // namespace app
