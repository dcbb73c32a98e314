/*
 * Binds the two gift screen types to the name strings that scene data uses for them, through the
 * one global component registry.
 */
#include "progression/PeriodicGiftComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "progression/OpenPeriodicGiftUI.h"
#include "progression/PeriodicGiftUI.h"

namespace progression {

void RegisterPeriodicGiftComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    registry.RegisterOnce<PeriodicGiftUI>("PeriodicGiftUI");
    registry.RegisterOnce<OpenPeriodicGiftUI>("OpenPeriodicGiftUI");
}

}  // namespace progression
