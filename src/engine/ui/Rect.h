#pragma once

#include <array>

#include "engine/core/Math.h"

namespace engine::ui {

/// An axis-aligned rectangle: the corner with the smallest coordinates and the size. UI
/// coordinates grow right and up; the origin is the bottom-left corner of the screen or canvas.
struct Rect {
    /// Left edge.
    float X = 0.0f;
    /// Bottom edge.
    float Y = 0.0f;
    /// Width (never negative for rectangles the UI computes from sane inputs).
    float Width = 0.0f;
    /// Height.
    float Height = 0.0f;

    /// The bottom-left corner.
    Vector2 Min() const { return {X, Y}; }
    /// The top-right corner.
    Vector2 Max() const { return {X + Width, Y + Height}; }
    /// The size as a vector.
    Vector2 Size() const { return {Width, Height}; }
    /// The middle point.
    Vector2 Center() const { return {X + Width * 0.5f, Y + Height * 0.5f}; }
    /// Whether `point` lies inside; the left and bottom edges belong to the rectangle, the right and top do not.
    bool Contains(const Vector2& point) const {
        return point.x >= X && point.x < X + Width && point.y >= Y && point.y < Y + Height;
    }
    /// The smallest rectangle holding every corner (of a turned or scaled rectangle, say).
    static Rect Enclosing(const std::array<Vector2, 4>& corners) {
        Vector2 low = corners[0];
        Vector2 high = corners[0];
        for (const Vector2& corner : corners) {
            low = glm::min(low, corner);
            high = glm::max(high, corner);
        }
        return {low.x, low.y, high.x - low.x, high.y - low.y};
    }
    /// The rectangle with every coordinate multiplied by `factor`.
    Rect Scaled(float factor) const { return {X * factor, Y * factor, Width * factor, Height * factor}; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace engine::ui
