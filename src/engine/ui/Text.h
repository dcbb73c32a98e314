#pragma once

#include <string>

#include "engine/core/FieldList.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

/// Where text sits in its rectangle.
enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

/// A label drawn in its object's rectangle.
class Text : public Graphic {
public:
    /// What the label says.
    std::string Content;
    /// Font size in canvas units.
    float FontSize = 36.0f;
    /// Placement in the rectangle.
    TextAlignment Alignment = TextAlignment::Center;

    /// The alignment as fractions of the rectangle: (0, 1) top-left to (1, 0) bottom-right.
    Vector2 AlignmentPoint() const {
        const int index = static_cast<int>(Alignment);
        return {static_cast<float>(index % 3) * 0.5f, 1.0f - static_cast<float>(index / 3) * 0.5f};
    }

    /// Scene-file fields.
    static void Describe(FieldList<Text>& fields);
};

}  // namespace engine::ui
