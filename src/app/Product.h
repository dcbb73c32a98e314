#pragma once

#include "engine/core/ApplicationInfo.h"

namespace app {

/// What the game is, as the engine is told at start-up: its name and version, the variable and
/// folder name of its data (`OVANDREL_DATA_DIR`, else `ovandrel` under `$XDG_DATA_HOME` or
/// `~/.local/share`), and its assets (`OVANDREL_ASSETS_DIR`, else the repository's `assets/`).
engine::ProductDescription Product();

/// Hands `Product()` to the engine (`engine::ApplicationInfo::Describe`); `main()` does it first.
void DescribeProduct();

}  // namespace app
