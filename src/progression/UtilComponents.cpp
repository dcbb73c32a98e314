/*
 * Adds two component types to the global component registry, each under a string equal to its
 * class name.
 */
#include "progression/UtilComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "progression/FPSCounterService.h"
#include "progression/SafeScreenHelper.h"

namespace progression {

void RegisterUtilComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    registry.RegisterOnce<SafeScreenHelper>("SafeScreenHelper");
    registry.RegisterOnce<FPSCounterService>("FPSCounterService");
}

}  // namespace progression
