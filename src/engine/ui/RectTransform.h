#pragma once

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
/// is added to the size the anchors give. The transform's rotation and scale are not applied.
/// Property for animation and tweens: "AnchoredPosition" (Vector2).
class RectTransform : public Component, public NamedProperties<RectTransform> {
public:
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
    /// The rectangle in canvas units.
    Rect CanvasRect() const;
    /// The rectangle in screen pixels.
    Rect ScreenRect() const;
    /// The pivot's position in canvas units.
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
    /// The anchors' reference point for the pivot, in canvas units, within `parent`.
    Vector2 AnchorReference(const Rect& parent) const;
};

}  // namespace engine::ui
