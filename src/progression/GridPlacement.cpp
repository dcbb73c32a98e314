/*
 * Recomputes the place of the active children on every late step and caches nothing, so a child
 * that is added, hidden or destroyed makes the others close up or move on.
 */
#include "progression/GridPlacement.h"

#include <algorithm>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

namespace progression {

void GridPlacement::LateUpdate() { Place(); }

void GridPlacement::Place() {
    // A column count of 0 from a scene would otherwise divide by zero below.
    const int columns = std::max(1, Columns);
    const float rowWidth = static_cast<float>(columns) * CellSize.x + static_cast<float>(columns - 1) * Spacing.x;
    int index = 0;
    for (engine::Transform* child : GetTransform().Children()) {
        engine::GameObject& object = child->Owner();
        if (object.IsDestroyed() || !object.ActiveSelf()) continue;
        auto* rect = object.GetComponent<engine::ui::RectTransform>();
        if (!rect) continue;
        const int column = index % columns;
        const int row = index / columns;
        rect->AnchorMin = {0.5f, 1.0f};
        rect->AnchorMax = {0.5f, 1.0f};
        rect->Pivot = {0.5f, 0.5f};
        rect->SizeDelta = CellSize;
        // With the defaults a row is 960 wide: columns 0, 1 and 2 are centred at -330, 0 and 330,
        // and row 1 lies at -150 - 330 = -480.
        rect->AnchoredPosition = {
            -rowWidth / 2.0f + CellSize.x / 2.0f + static_cast<float>(column) * (CellSize.x + Spacing.x),
            -CellSize.y / 2.0f - static_cast<float>(row) * (CellSize.y + Spacing.y)};
        // Skipped children do not reach this line, so they leave no empty cell.
        ++index;
    }
}

void GridPlacement::Describe(engine::FieldList<GridPlacement>& fields) {
    fields.Field("Columns", &GridPlacement::Columns)
        .Field("CellSize", &GridPlacement::CellSize)
        .Field("Spacing", &GridPlacement::Spacing);
}

}  // namespace progression
