#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"

namespace progression {

/// Lays out the active children of its object in rows of `Columns` cells, from the top centre of
/// the object's rectangle downwards: each child gets the cell's size and is centred in its cell.
/// Children added at run time (the shop's tiles) are placed in the late step of their frame.
class GridPlacement : public engine::Component {
public:
    /// Cells a row (at least 1).
    int Columns = 3;
    /// The size of a cell, in canvas units.
    engine::Vector2 CellSize{300.0f, 300.0f};
    /// The gap between two cells, across and down.
    engine::Vector2 Spacing{30.0f, 30.0f};

    /// Places the children.
    void LateUpdate() override;
    /// Places the children now.
    void Place();

    /// Scene-file fields: "Columns", "CellSize", "Spacing".
    static void Describe(engine::FieldList<GridPlacement>& fields);
};

}  // namespace progression
