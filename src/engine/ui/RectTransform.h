#pragma once

#include <array>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"
#include "engine/core/PropertyTarget.h"
#include "engine/ui/Rect.h"

namespace engine::ui {

class Canvas;

/// The rectangle of a UI object, laid out in its parent's rectangle (the canvas's at the top),
/// beside the object's ordinary `Transform`. Anchors are fractions of the parent rectangle; when
/// min and max differ on an axis the rectangle stretches with the parent on that axis. The
/// anchored position places the pivot relative to the anchors' reference point, the size delta
/// is added to the size the anchors give.
///
/// Layout happens in the parent's rectangle as laid out, before any turn or scale. On top of it
/// the object's `Transform` local scale (x and y) and rotation are applied about the pivot, and
/// inherited by the descendants: a child of a scaled parent is scaled about the parent's pivot
/// too. The rotation acts as seen on the screen: a turn about z turns the rectangle, a tilt about
/// x or y foreshortens it. The transform's position and the scale and rotation of objects without
/// a rect transform are ignored. `ScreenCorners` gives the transformed rectangle, which is what
/// is drawn and what the pointer hits; `CanvasRect` and `ScreenRect` are the rectangle as laid out.
/// Property for animation and tweens: "AnchoredPosition" (Vector2).
class RectTransform : public Component, public NamedProperties<RectTransform> {
public:
    /// A map of the plane from where things are laid out to where they are shown: a linear part,
    /// then an offset.
    struct Mapping {
        /// Turn and scale.
        glm::mat2 Linear{1.0f};
        /// Move, after the linear part.
        Vector2 Offset{0.0f};

        /// Where `point` is shown.
        Vector2 operator()(const Vector2& point) const { return Linear * point + Offset; }
        /// How long a unit along each laid-out axis is once mapped (never negative).
        Vector2 Scale() const { return {glm::length(Linear[0]), glm::length(Linear[1])}; }
        /// The turn of the laid-out x axis, in radians counterclockwise.
        float Rotation() const { return std::atan2(Linear[0].y, Linear[0].x); }
        /// The corners of `rect` mapped: bottom-left, bottom-right, top-right, top-left.
        std::array<Vector2, 4> Corners(const Rect& rect) const {
            return {(*this)(rect.Min()), (*this)({rect.Max().x, rect.Y}), (*this)(rect.Max()),
                    (*this)({rect.X, rect.Max().y})};
        }
    };

    /// Bottom-left anchor, 0..1 of the parent rectangle.
    Vector2 AnchorMin{0.5f, 0.5f};
    /// Top-right anchor, 0..1 of the parent rectangle.
    Vector2 AnchorMax{0.5f, 0.5f};
    /// The point of the rectangle the position refers to, 0..1 of its own size.
    Vector2 Pivot{0.5f, 0.5f};
    /// The pivot's offset from the anchors' reference point, in canvas units.
    Vector2 AnchoredPosition{0.0f};
    /// Added to the size the anchors span, in canvas units.
    Vector2 SizeDelta{100.0f, 100.0f};

    /// The parent rectangle in canvas units: the nearest ancestor rect transform's, else the canvas's.
    Rect ParentRect() const;
    /// The rectangle in canvas units, as laid out (without its or its parents' rotation and scale).
    Rect CanvasRect() const;
    /// The rectangle in screen pixels, as laid out (without its or its parents' rotation and scale).
    Rect ScreenRect() const;
    /// The corners of the rectangle with every rotation and scale applied, in canvas units:
    /// bottom-left, bottom-right, top-right and top-left of the rectangle as laid out.
    std::array<Vector2, 4> CanvasCorners() const;
    /// The corners of the rectangle with every rotation and scale applied, in screen pixels, in
    /// the order of `CanvasCorners` (see ScreenCoordinates.h for the pixels).
    std::array<Vector2, 4> ScreenCorners() const;
    /// The map from canvas units as laid out, in this rectangle (`CanvasRect`, `Image::DrawnRect`,
    /// a line of text), to screen pixels as shown, with this rectangle's and its parents' turns and
    /// scales and the canvas's scale factor: `Scale()` gives screen pixels per laid-out unit.
    Mapping ScreenMapping() const;
    /// The axis-aligned rectangle around `ScreenCorners`, in screen pixels.
    Rect ScreenBounds() const;
    /// Whether `pixels` (screen pixels) lies in the transformed rectangle. As with
    /// `Rect::Contains`, an unturned rectangle holds its left and bottom edges but not its right
    /// and top ones; a rectangle of no area holds nothing.
    bool ContainsScreenPoint(const Vector2& pixels) const;
    /// The pivot's position in canvas units, as laid out.
    Vector2 PivotPosition() const;
    /// Moves the rectangle so that its pivot lands on `position` (canvas units).
    void SetPivotPosition(const Vector2& position);
    /// Anchors to the parent's corners with no margins, so the rectangle covers the parent.
    void StretchToParent();

    /// The canvas the rectangle belongs to; an error when it is not under one.
    Canvas& GetCanvas() const;

    /// Properties: "AnchoredPosition".
    static void Describe(PropertyList<RectTransform>& properties);

    /// Scene-file fields.
    static void Describe(FieldList<RectTransform>& fields);

private:
    /// The rectangle as laid out and the map from it to where it is shown, both in canvas units.
    struct Placement {
        Rect Laid;
        Mapping Shown;
    };

    /// The anchors' reference point for the pivot, in canvas units, within `parent`.
    Vector2 AnchorReference(const Rect& parent) const;
    /// The parent's placement: the nearest ancestor rect transform's, else the canvas's (not transformed).
    Placement ParentPlacement() const;
    /// This rectangle's placement, from the canvas down.
    Placement Place() const;
    /// A map to canvas units as shown followed by the canvas's scale to screen pixels.
    Mapping ToScreen(const Mapping& shown) const;
};

}  // namespace engine::ui
