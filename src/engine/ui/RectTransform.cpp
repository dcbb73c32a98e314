#include "engine/ui/RectTransform.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "util/Errors.h"

namespace engine::ui {

Canvas& RectTransform::GetCanvas() const {
    Canvas* canvas = Canvas::Of(Owner());
    if (!canvas) throw util::InvalidOperationException("the UI object '" + GetTransform().Path() + "' is not under a canvas");
    return *canvas;
}

Rect RectTransform::ParentRect() const {
    if (auto* own = Owner().GetComponent<Canvas>()) return own->CanvasRect();
    for (const Transform* at = GetTransform().Parent(); at; at = at->Parent()) {
        if (auto* rect = at->Owner().GetComponent<RectTransform>()) return rect->CanvasRect();
        if (auto* canvas = at->Owner().GetComponent<Canvas>()) return canvas->CanvasRect();
    }
    return GetCanvas().CanvasRect();  // raises: not under a canvas
}

Vector2 RectTransform::AnchorReference(const Rect& parent) const {
    const Vector2 low = parent.Min() + parent.Size() * AnchorMin;
    const Vector2 high = parent.Min() + parent.Size() * AnchorMax;
    return low + (high - low) * Pivot;
}

Rect RectTransform::CanvasRect() const {
    // The canvas's own rectangle always covers the screen.
    if (auto* own = Owner().GetComponent<Canvas>()) return own->CanvasRect();
    const Rect parent = ParentRect();
    const Vector2 size = parent.Size() * (AnchorMax - AnchorMin) + SizeDelta;
    const Vector2 min = AnchorReference(parent) + AnchoredPosition - size * Pivot;
    return {min.x, min.y, size.x, size.y};
}

Rect RectTransform::ScreenRect() const { return CanvasRect().Scaled(GetCanvas().ScaleFactor()); }

Vector2 RectTransform::PivotPosition() const {
    const Rect rect = CanvasRect();
    return rect.Min() + rect.Size() * Pivot;
}

void RectTransform::SetPivotPosition(const Vector2& position) {
    AnchoredPosition = position - AnchorReference(ParentRect());
}

void RectTransform::StretchToParent() {
    AnchorMin = Vector2(0.0f);
    AnchorMax = Vector2(1.0f);
    AnchoredPosition = Vector2(0.0f);
    SizeDelta = Vector2(0.0f);
}

void RectTransform::Describe(PropertyList<RectTransform>& properties) {
    properties.Field("AnchoredPosition", &RectTransform::AnchoredPosition);
}

void RectTransform::Describe(FieldList<RectTransform>& fields) {
    fields.Field("AnchorMin", &RectTransform::AnchorMin)
        .Field("AnchorMax", &RectTransform::AnchorMax)
        .Field("Pivot", &RectTransform::Pivot)
        .Field("AnchoredPosition", &RectTransform::AnchoredPosition)
        .Field("SizeDelta", &RectTransform::SizeDelta);
}

}  // namespace engine::ui
