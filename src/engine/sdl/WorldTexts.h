#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/render/RenderList.h"
#include "engine/ui/ScreenCoordinates.h"

namespace engine::sdl {

/// A 3D text as it lands on the screen.
struct WorldTextPlacement {
    /// The centre of its baseline in draw pixels (top-left origin, y down).
    Vector2 Baseline{0.0f};
    /// Its line height in draw pixels: its world size seen at its distance.
    float PixelSize = 0.0f;
    /// Its distance along the camera's view axis.
    float Depth = 0.0f;
    const render::TextItem* Item = nullptr;
};

/// Where the visible 3D texts of `list` land in a window of `window`'s size, farthest first (so
/// nearer texts are drawn over farther ones; ties in list order). Texts behind the camera, outside
/// its near and far planes, empty or fully transparent are left out; without a camera there are none.
std::vector<WorldTextPlacement> PlaceWorldTexts(const render::RenderList& list, const ui::WindowMetrics& window);

}  // namespace engine::sdl
