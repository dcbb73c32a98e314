#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiEventSystem.h"

namespace engine::ui {
/// Prints rectangles in failure messages.
inline std::ostream& operator<<(std::ostream& out, const Rect& rect) {
    return out << "{" << rect.X << ", " << rect.Y << ", " << rect.Width << " x " << rect.Height << "}";
}
}  // namespace engine::ui

namespace engine::ui::testing {

/// A screen installed for the test, an engine with a UI event system and one canvas at the
/// reference resolution (so canvas units are pixels unless a test changes the screen).
class UiScene {
public:
    explicit UiScene(int width = 1080, int height = 1920)
        : screen(width, height), canvasObject(engine.GetWorld().CreateObject("Canvas")),
          canvas(canvasObject.AddComponent<Canvas>()) {}

    /// A child of `parent` (the canvas by default) whose rectangle is `rect` in canvas units,
    /// measured from the parent's bottom-left corner.
    RectTransform& Box(const std::string& name, const Rect& rect, Transform* parent = nullptr) {
        GameObject& object = engine.GetWorld().CreateObject(name, parent ? parent : &canvasObject.GetTransform());
        auto& box = object.AddComponent<RectTransform>();
        box.AnchorMin = box.AnchorMax = box.Pivot = Vector2(0.0f);
        box.AnchoredPosition = rect.Min();
        box.SizeDelta = rect.Size();
        return box;
    }

    /// A box with an image that catches the pointer.
    RectTransform& Panel(const std::string& name, const Rect& rect, Transform* parent = nullptr) {
        RectTransform& box = Box(name, rect, parent);
        box.Owner().AddComponent<Image>();
        return box;
    }

    Screen screen;
    Screen::Scope screenScope{screen};
    Engine engine;
    UiEventSystem events{engine};
    GameObject& canvasObject;
    Canvas& canvas;
};

/// Writes every pointer event it gets to a shared log as "<object>.<event>#<pointer>".
class PointerProbe : public Component, public PointerHandler {
public:
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }

    /// Moves seen (they are left out of the log to keep it short).
    int moves = 0;
    /// The last event of each kind.
    PointerEvent lastDrag;

    void OnPointerDown(const PointerEvent& e) override { Note("Down", e); }
    void OnPointerMove(const PointerEvent&) override { ++moves; }
    void OnPointerUp(const PointerEvent& e) override { Note("Up", e); }
    void OnPointerClick(const PointerEvent& e) override { Note("Click", e); }
    void OnBeginDrag(const PointerEvent& e) override {
        Note("BeginDrag", e);
        lastDrag = e;
    }
    void OnDrag(const PointerEvent& e) override {
        Note("Drag", e);
        lastDrag = e;
    }
    void OnEndDrag(const PointerEvent& e) override { Note("EndDrag", e); }

private:
    void Note(const char* what, const PointerEvent& e) {
        Log().push_back(Owner().Name() + "." + what + "#" + std::to_string(e.PointerId));
    }
};

/// Whether two rectangles agree to within `tolerance` on every coordinate.
inline ::testing::AssertionResult RectNear(const Rect& actual, const Rect& expected, float tolerance = 1e-3f) {
    const bool near = std::abs(actual.X - expected.X) <= tolerance && std::abs(actual.Y - expected.Y) <= tolerance &&
                      std::abs(actual.Width - expected.Width) <= tolerance &&
                      std::abs(actual.Height - expected.Height) <= tolerance;
    if (near) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual << ", expected " << expected;
}

}  // namespace engine::ui::testing
