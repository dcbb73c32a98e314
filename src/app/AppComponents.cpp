/*
 * Looks the component's name up in the global registry before registering it, so that a repeated
 * call adds no second entry.
 */
#include "app/AppComponents.h"

#include "progression/PlayerModelService.h"
#include "engine/core/ComponentRegistry.h"

namespace app {

using progression::PlayerModelService;

void RegisterAppComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    if (!registry.Find("PlayerModelService")) registry.Register<PlayerModelService>("PlayerModelService");
}

}  // namespace app
