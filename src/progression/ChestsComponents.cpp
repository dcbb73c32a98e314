/*
 * Enters three component types in the global registry, each under a fixed string; renaming a class
 * must leave that string matching the name used for lookup.
 */
#include "progression/ChestsComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "progression/ChestInChestsUI.h"
#include "progression/OpenChestsUI.h"
#include "progression/ThreeKeysTopUI.h"

namespace progression {

void RegisterChestsComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    registry.RegisterOnce<OpenChestsUI>("OpenChestsUI");
    registry.RegisterOnce<ChestInChestsUI>("ChestInChestsUI");
    registry.RegisterOnce<ThreeKeysTopUI>("ThreeKeysTopUI");
}

}  // namespace progression
