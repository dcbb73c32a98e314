/*
 * Makes the skins shop's screen, tile and grid components known to the global component registry
 * under fixed names, with RegisterOnce allowing the function to be called repeatedly.
 */
#include "progression/SkinsShopComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "progression/GridPlacement.h"
#include "progression/SkinsShopElementUI.h"
#include "progression/SkinsShopUI.h"

namespace progression {

void RegisterSkinsShopComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    registry.RegisterOnce<SkinsShopUI>("SkinsShopUI");
    registry.RegisterOnce<SkinsShopElementUI>("SkinsShopElementUI");
    registry.RegisterOnce<GridPlacement>("GridPlacement");
}

}  // namespace progression
