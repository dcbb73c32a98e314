/*
 * Projects each 3D text to a pixel position and a pixel height, then orders the results for
 * painting back to front. Each placement points at its item inside the given list, so the list
 * must outlive the result unchanged.
 */
#include "engine/sdl/WorldTexts.h"

#include <algorithm>

namespace engine::sdl {

std::vector<WorldTextPlacement> PlaceWorldTexts(const render::RenderList& list, const ui::WindowMetrics& window) {
    std::vector<WorldTextPlacement> placed;
    // The negated comparisons also turn away NaN sizes.
    if (!list.HasCamera || !(window.Pixels.x > 0.0f) || !(window.Pixels.y > 0.0f)) return placed;
    const Matrix4 projection = list.Camera.Projection(window.Pixels.x / window.Pixels.y);
    const Matrix4 viewProjection = projection * list.Camera.View();
    for (const render::TextItem& text : list.Texts) {
        if (text.Text.empty() || !(text.Colour.a > 0.0f) || !(text.Size > 0.0f)) continue;
        const Vector4 clip = viewProjection * Vector4(text.Position, 1.0f);
        // The clip w is the distance along the view axis; the depth must lie within -w..w.
        if (!(clip.w > 0.0f) || clip.z < -clip.w || clip.z > clip.w) continue;
        const Vector2 ndc = Vector2(clip.x, clip.y) / clip.w;
        // In an 800 by 600 window, ndc (0, 0) lands at (400, 300). With a projection scale of 1,
        // size 1 at w 10 is 30 pixels high.
        placed.push_back(
            {.Baseline = {(ndc.x * 0.5f + 0.5f) * window.Pixels.x, (0.5f - ndc.y * 0.5f) * window.Pixels.y},
             .PixelSize = text.Size * projection[1][1] * window.Pixels.y * 0.5f / clip.w,
             .Depth = clip.w,
             .Item = &text});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const WorldTextPlacement& a, const WorldTextPlacement& b) { return a.Depth > b.Depth; });
    return placed;
}

}  // namespace engine::sdl
