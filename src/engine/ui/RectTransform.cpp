#include "engine/ui/RectTransform.h"

#include <cmath>
#include <utility>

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

RectTransform::Placement RectTransform::ParentPlacement() const {
    for (const Transform* at = GetTransform().Parent(); at; at = at->Parent()) {
        if (auto* rect = at->Owner().GetComponent<RectTransform>()) return rect->Place();
        if (auto* canvas = at->Owner().GetComponent<Canvas>()) return {canvas->CanvasRect(), {}};
    }
    return {GetCanvas().CanvasRect(), {}};  // raises: not under a canvas
}

Rect RectTransform::ParentRect() const {
    if (auto* own = Owner().GetComponent<Canvas>()) return own->CanvasRect();
    return ParentPlacement().Laid;
}

Vector2 RectTransform::AnchorReference(const Rect& parent) const {
    const Vector2 low = parent.Min() + parent.Size() * AnchorMin;
    const Vector2 high = parent.Min() + parent.Size() * AnchorMax;
    return low + (high - low) * Pivot;
}

RectTransform::Placement RectTransform::Place() const {
    // The canvas's own rectangle always covers the screen, unturned and unscaled.
    if (auto* own = Owner().GetComponent<Canvas>()) return {own->CanvasRect(), {}};
    const Placement parent = ParentPlacement();
    const Vector2 size = parent.Laid.Size() * (AnchorMax - AnchorMin) + SizeDelta;
    const Vector2 min = AnchorReference(parent.Laid) + AnchoredPosition - size * Pivot;
    const Rect laid{min.x, min.y, size.x, size.y};

    // Scale, then turn, about the pivot: the turn's effect in the screen plane is the top-left
    // 2 x 2 block of its matrix (a turn about z stays a turn, a tilt about x or y foreshortens).
    const Transform& transform = GetTransform();
    const glm::mat3 turn = glm::mat3_cast(transform.LocalRotation());
    const Vector3& scale = transform.LocalScale();
    const glm::mat2 local{Vector2(turn[0]) * scale.x, Vector2(turn[1]) * scale.y};
    const Vector2 pivot = min + size * Pivot;
    const Mapping& above = parent.Shown;
    return {laid, {above.Linear * local, above(pivot - local * pivot)}};
}

Rect RectTransform::CanvasRect() const { return Place().Laid; }

Rect RectTransform::ScreenRect() const { return CanvasRect().Scaled(GetCanvas().ScaleFactor()); }

std::array<Vector2, 4> RectTransform::CanvasCorners() const {
    const Placement placement = Place();
    return placement.Shown.Corners(placement.Laid);
}

RectTransform::Mapping RectTransform::ToScreen(const Mapping& shown) const {
    const float factor = GetCanvas().ScaleFactor();
    return {shown.Linear * factor, shown.Offset * factor};
}

RectTransform::Mapping RectTransform::ScreenMapping() const { return ToScreen(Place().Shown); }

std::array<Vector2, 4> RectTransform::ScreenCorners() const {
    const Placement placement = Place();
    return ToScreen(placement.Shown).Corners(placement.Laid);
}

Rect RectTransform::ScreenBounds() const { return Rect::Enclosing(ScreenCorners()); }

bool RectTransform::ContainsScreenPoint(const Vector2& pixels) const {
    std::array<Vector2, 4> corners = ScreenCorners();
    const auto cross = [](const Vector2& a, const Vector2& b) { return a.x * b.y - a.y * b.x; };
    // The rectangle maps to a parallelogram; a mirrored one runs clockwise: walk it the other way.
    const float area = cross(corners[1] - corners[0], corners[3] - corners[0]);
    if (!(std::abs(area) > 0.0f)) return false;  // no area (a zero scale) or not a number
    if (area < 0.0f) std::swap(corners[1], corners[3]);
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const Vector2& from = corners[i];
        const Vector2 edge = corners[(i + 1) % corners.size()] - from;
        const float side = cross(edge, pixels - from);  // positive inside
        if (side > 0.0f) continue;
        if (side < 0.0f) return false;
        // On the edge: it belongs to the rectangle when it faces left, or straight down, so that
        // two rectangles sharing an edge never both hold a point on it.
        const Vector2 outward{edge.y, -edge.x};
        const bool held = outward.x < 0.0f || (outward.x == 0.0f && outward.y < 0.0f);
        if (!held) return false;
    }
    return true;
}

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
