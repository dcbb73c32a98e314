#pragma once

namespace progression {

/// Registers the skins shop's scene components ("SkinsShopUI", "SkinsShopElementUI",
/// "GridPlacement") with the global component registry; safe to call more than once.
void RegisterSkinsShopComponents();

}  // namespace progression
