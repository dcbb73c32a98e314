#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"

namespace engine::render {

/// A line of text in the world at its object's position, turned to face the camera (a name tag).
class TextMesh final : public Component {
public:
    std::string Text;
    /// The height of a line in world units, not negative.
    float Size = 0.5f;
    /// The colour, times every colour multiplier above the object.
    engine::Color Color;

    /// Refuses a negative or non-finite size.
    void CheckFields() const;

    /// Scene-file fields: "Text", "Size", "Color".
    static void Describe(FieldList<TextMesh>& fields);
};

}  // namespace engine::render
