#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/ScreenCoordinates.h"

namespace engine {
class GameObject;
class World;
}  // namespace engine

namespace engine::sdl {

/// What one UI draw command paints.
enum class UiShape {
    /// A plain quad of the colour (an image without a sprite).
    Quad,
    /// A sprite's picture stretched over the quad, tinted by the colour.
    Sprite,
    /// A text placed in the quad's bounds.
    Text,
    /// A filled disc inscribed in the quad (the joystick's parts when they have no image).
    Disc,
};

/// One thing the screen UI draws, in draw pixels (top-left origin, y down), in the order drawn.
struct UiDrawCommand {
    UiShape Shape = UiShape::Quad;
    /// The quad's corners as shown (turned and scaled with the rect transforms): top-left,
    /// top-right, bottom-right, bottom-left of the rectangle as laid out.
    std::array<Vector2, 4> Corners{};
    /// The final colour: the graphic's tint, its button's look and the groups' opacity applied.
    Color Colour;
    /// A sprite's resource name and image file.
    std::string SpriteName{};
    std::filesystem::path SpritePath{};
    /// A text's content, line height in draw pixels and placement in the bounds: x 0 left to 1
    /// right, y 0 top to 1 bottom.
    std::string Text{};
    float FontSize = 0.0f;
    Vector2 Alignment{0.5f};
    /// The object the graphic is on.
    const GameObject* Object = nullptr;

    /// The axis-aligned bounds of the corners: top-left corner and size.
    ui::Rect Bounds() const;
};

/// How a button shows its state on the graphics of its object and of the objects below it.
enum class ButtonLook { Normal, Pressed, Disabled };

/// `colour` as a button in `look` shows it: pressed darkens it, disabled greys it out and makes it
/// paler.
Color ApplyButtonLook(const Color& colour, ButtonLook look);

/// The draw commands of every canvas of `world` for a window of `window`'s size, which must be the
/// installed `ui::Screen`'s (the canvases lay out for it). Canvases are drawn by sort order (ties
/// in world order); within a canvas the objects come depth-first in hierarchy order, parents below
/// children; a nested canvas is drawn as a canvas of its own. Inactive objects, disabled canvases
/// and graphics, graphics without a rect transform, empty texts and fully transparent colours
/// draw nothing. A floating joystick's background and handle without a graphic of their own are
/// drawn as discs while shown.
std::vector<UiDrawCommand> CollectUiDrawCommands(const World& world, const ui::WindowMetrics& window);

}  // namespace engine::sdl
