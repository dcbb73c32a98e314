#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// What components draw directly on top of the frame, in screen pixels from the bottom-left
/// corner (y up), like the UI's pointer events. The engine clears it at the start of each frame's
/// drawing step and lets drawers fill it; the windowed renderer draws it over the UI, a headless
/// run leaves it for tests to read.
class ImmediateGui {
public:
    /// A line of text whose top-left corner is at `Position`.
    struct Label {
        Vector2 Position{0.0f};
        std::string Text;
        Color Colour;
        /// Line height in pixels.
        float Size = 16.0f;
    };
    /// A filled rectangle (bottom-left corner and size).
    struct Box {
        Vector2 Position{0.0f};
        Vector2 Size{0.0f};
        Color Colour;
    };

    void DrawLabel(Vector2 position, std::string text, Color colour = {}, float size = 16.0f) {
        _labels.push_back({position, std::move(text), colour, size});
    }
    void DrawBox(Vector2 position, Vector2 size, Color colour) { _boxes.push_back({position, size, colour}); }

    const std::vector<Label>& Labels() const noexcept { return _labels; }
    const std::vector<Box>& Boxes() const noexcept { return _boxes; }
    void Clear() {
        _labels.clear();
        _boxes.clear();
    }

private:
    std::vector<Label> _labels;
    std::vector<Box> _boxes;
};

}  // namespace engine
