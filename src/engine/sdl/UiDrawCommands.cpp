/*
 * Turns the canvases of a world into one flat list of draw commands in paint order, without
 * calling OpenGL. CollectUiDrawCommands sorts the canvases, maps joystick parts to their fallback
 * colours and runs one CanvasWalk per canvas, all appending to the same vector. The walk goes
 * through the hierarchy and turns images, texts and bare joystick parts into commands, which all
 * pass through Add. Each command points at its object without owning it, so that pointer must not
 * be used after the object is gone.
 */
#include "engine/sdl/UiDrawCommands.h"

#include <algorithm>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine::sdl {
namespace {

/// The default look of a joystick part without a graphic: a translucent white disc.
constexpr Color JoystickBackgroundColour{1.0f, 1.0f, 1.0f, 0.25f};
constexpr Color JoystickHandleColour{1.0f, 1.0f, 1.0f, 0.6f};

/// The corners of `rect` (canvas units, as laid out in `shown`'s rectangle) where they are shown,
/// in draw pixels: top-left, top-right, bottom-right, bottom-left.
std::array<Vector2, 4> CornersOf(const ui::RectTransform& shown, const ui::Rect& rect,
                                 const ui::WindowMetrics& window) {
    const std::array<Vector2, 4> screen = shown.ScreenMapping().Corners(rect);  // from the bottom-left, anticlockwise
    // The source order is 0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left, so reading 3, 2,
    // 1, 0 runs clockwise from the top-left.
    return {ui::ScreenToDraw(screen[3], window), ui::ScreenToDraw(screen[2], window),
            ui::ScreenToDraw(screen[1], window), ui::ScreenToDraw(screen[0], window)};
}

/// The look of the nearest button on `object` or above it, up to its canvas.
ButtonLook LookOf(const GameObject& object, const ui::Canvas& canvas) {
    // The search starts at the object itself, so graphics beside the button follow it too. A
    // disabled button component is passed over and the search goes on upwards, while a button that
    // is not interactable ends it, and Disabled wins over Pressed.
    for (const Transform* at = &object.GetTransform(); at; at = at->Parent()) {
        if (const auto* button = at->Owner().GetComponent<ui::Button>(); button && button->Enabled()) {
            if (!button->IsInteractable()) return ButtonLook::Disabled;
            return button->IsPressed() ? ButtonLook::Pressed : ButtonLook::Normal;
        }
        // Tested after the button check, so a button on the canvas object itself still counts, but
        // one above the canvas does not.
        if (&at->Owner() == &canvas.Owner()) break;
    }
    return ButtonLook::Normal;
}

/// Walks one canvas and appends what it draws.
class CanvasWalk {
public:
    CanvasWalk(const ui::Canvas& canvas, const ui::WindowMetrics& window,
               const std::map<const ui::RectTransform*, Color>& joystickParts, std::vector<UiDrawCommand>& out)
        : _canvas(canvas), _window(window), _joystickParts(joystickParts), _out(out) {}

    void Run() {
        // Depth first with a list of its own, so a deep hierarchy needs no stack.
        std::vector<const GameObject*> pending{&_canvas.Owner()};
        while (!pending.empty()) {
            const GameObject& object = *pending.back();
            pending.pop_back();
            // Dropped before its children are pushed, so the whole subtree goes with it.
            if (!object.ActiveInHierarchy()) continue;
            // The nested canvas's children are not pushed either. The walk's own canvas is exempt,
            // or it would skip itself at once.
            if (&object != &_canvas.Owner() && object.GetComponent<ui::Canvas>()) continue;  // drawn on its own
            Visit(object);
            const auto& children = object.GetTransform().Children();
            // The list is popped from its back, so children go in last to first: A, B, C are
            // pushed as C, B, A, and A comes out next, followed by its whole subtree before B.
            for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&(*it)->Owner());
        }
    }

private:
    void Visit(const GameObject& object) {
        const auto* rect = object.GetComponent<ui::RectTransform>();
        if (!rect) return;
        bool hasGraphic = false;
        for (const auto& component : object.Components()) {
            if (component->IsDestroyed()) continue;
            const auto* graphic = dynamic_cast<const ui::Graphic*>(component.get());
            if (!graphic) continue;
            // Set before the enabled check: a disabled graphic draws nothing, yet it still keeps
            // the default joystick disc from appearing.
            hasGraphic = true;
            if (!graphic->Enabled()) continue;
            if (const auto* image = dynamic_cast<const ui::Image*>(graphic))
                AddImage(*image, *rect);
            else if (const auto* text = dynamic_cast<const ui::Text*>(graphic))
                AddText(*text, *rect);
        }
        if (hasGraphic) return;
        if (auto part = _joystickParts.find(rect); part != _joystickParts.end()) {
            Color colour = part->second;
            // No graphic supplies a drawn colour here, so the groups' opacity is multiplied in
            // directly: a handle's 0.6 under a combined alpha of 0.5 becomes 0.3.
            colour.a *= ui::CanvasGroup::CombinedAlpha(object);
            Add({.Shape = UiShape::Disc, .Corners = CornersOf(*rect, rect->CanvasRect(), _window), .Colour = colour},
                object);
        }
    }

    Color Tint(const ui::Graphic& graphic) const {
        return ApplyButtonLook(graphic.DrawnColor(), LookOf(graphic.Owner(), _canvas));
    }

    void AddImage(const ui::Image& image, const ui::RectTransform& rect) {
        UiDrawCommand command{.Corners = CornersOf(rect, image.DrawnRect(), _window), .Colour = Tint(image)};
        // A name or a path alone is enough for a sprite; with both empty the command keeps its
        // default shape, Quad.
        if (!image.Sprite.Name.empty() || !image.Sprite.Path.empty()) {
            command.Shape = UiShape::Sprite;
            command.SpriteName = image.Sprite.Name;
            command.SpritePath = image.Sprite.Path;
        }
        Add(std::move(command), image.Owner());
    }

    void AddText(const ui::Text& text, const ui::RectTransform& rect) {
        // The negated comparison also rejects a NaN font size, which `<= 0` would let through.
        if (text.Content.empty() || !(text.FontSize > 0.0f)) return;
        const Vector2 point = text.AlignmentPoint();  // y up: 1 is the top
        // The size follows the vertical scale of the rect's mapping, so 20 at a scale of 1.5
        // becomes 30. Alignment flips to y down: a point of (0, 1), the top left, becomes (0, 0).
        Add({.Shape = UiShape::Text,
             .Corners = CornersOf(rect, rect.CanvasRect(), _window),
             .Colour = Tint(text),
             .Text = text.Content,
             .FontSize = text.FontSize * rect.ScreenMapping().Scale().y,
             .Alignment = {point.x, 1.0f - point.y}},
            text.Owner());
    }

    void Add(UiDrawCommand command, const GameObject& object) {
        // Tests the final colour, after button look and group opacity; a NaN alpha is dropped as
        // well.
        if (!(command.Colour.a > 0.0f)) return;
        command.Object = &object;
        _out.push_back(std::move(command));
    }

    // These are references, so the walk must not outlive its arguments; CollectUiDrawCommands uses
    // it as a temporary within one statement.
    const ui::Canvas& _canvas;
    const ui::WindowMetrics& _window;
    const std::map<const ui::RectTransform*, Color>& _joystickParts;
    std::vector<UiDrawCommand>& _out;
};

}  // namespace

ui::Rect UiDrawCommand::Bounds() const { return ui::Rect::Enclosing(Corners); }

Color ApplyButtonLook(const Color& colour, ButtonLook look) {
    switch (look) {
        case ButtonLook::Normal: return colour;
        case ButtonLook::Pressed: {
            constexpr float darker = 0.7f;
            return {colour.r * darker, colour.g * darker, colour.b * darker, colour.a};
        }
        case ButtonLook::Disabled: {
            // Most of the colour goes to its grey, which is dimmed; the widget gets paler too.
            const float grey = 0.299f * colour.r + 0.587f * colour.g + 0.114f * colour.b;
            // Moves a channel 80% of the way to the grey, then scales it by 0.75. Pure red has
            // grey 0.299, so its red channel becomes (1 - 0.5608) x 0.75 = 0.329 and its green and
            // blue 0.2392 x 0.75 = 0.179.
            const auto toGrey = [grey](float channel) { return (channel + (grey - channel) * 0.8f) * 0.75f; };
            return {toGrey(colour.r), toGrey(colour.g), toGrey(colour.b), colour.a * 0.6f};
        }
    }
    // Each enumerator returns above; this covers a value outside them.
    return colour;
}

std::vector<UiDrawCommand> CollectUiDrawCommands(const World& world, const ui::WindowMetrics& window) {
    std::vector<ui::Canvas*> canvases = world.FindObjectsOfType<ui::Canvas>(false);
    std::erase_if(canvases, [](const ui::Canvas* canvas) { return !canvas->IsActiveAndEnabled(); });
    // The sort must be stable to keep ties in the order found: sort orders 1, 0, 1 come out as
    // second, first, third.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const ui::Canvas* a, const ui::Canvas* b) { return a->SortOrder < b->SortOrder; });

    std::map<const ui::RectTransform*, Color> joystickParts;
    for (const ui::FloatingJoystick* stick : world.FindObjectsOfType<ui::FloatingJoystick>(false)) {
        if (!stick->Enabled()) continue;
        // emplace keeps an existing entry, so a rect shared by several parts has the colour it was
        // first entered with.
        if (stick->Background) joystickParts.emplace(stick->Background, JoystickBackgroundColour);
        if (stick->Handle) joystickParts.emplace(stick->Handle, JoystickHandleColour);
    }

    std::vector<UiDrawCommand> commands;
    for (const ui::Canvas* canvas : canvases) CanvasWalk(*canvas, window, joystickParts, commands).Run();
    return commands;
}

}  // namespace engine::sdl
