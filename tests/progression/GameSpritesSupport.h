#pragma once

#include <filesystem>

namespace progression::testing_support {

/// Copies the game's sprites (the repository's `assets/sprites/`) into `assets/sprites/` under
/// `assetsFolder`, for tests that load the game's screen templates from a folder of their own:
/// the templates name those sprites.
inline void CopyGameSprites(const std::filesystem::path& assetsFolder) {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(OVANDREL_ASSETS_DIR) / "sprites";
    fs::create_directories(assetsFolder / "sprites");
    for (const auto& entry : fs::directory_iterator(from)) {
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), assetsFolder / "sprites" / entry.path().filename(),
                          fs::copy_options::overwrite_existing);
        }
    }
}

}  // namespace progression::testing_support
