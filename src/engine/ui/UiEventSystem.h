#pragma once

#include <map>
#include <optional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/ui/PointerEvent.h"

namespace engine::ui {

class Graphic;
class PointerHandler;

/// Routes pointer input of one engine to the UI of its world. Input is queued: `PointerDown`,
/// `PointerMove` and `PointerUp` record it, and the engine's input hook delivers it at the start
/// of the next frame, in the order it came (`ProcessQueued` delivers it at once).
///
/// A pointer hits the topmost graphic under it that is a raycast target, on its rectangle as shown
/// (turned and scaled, `RectTransform::ContainsScreenPoint`): canvases by sort order,
/// then within a canvas by hierarchy order (later objects are on top). Inactive objects, disabled
/// graphics and graphics under a group that does not block raycasts are skipped. The event goes
/// to the first active handler on the hit object or its ancestors; under a group that is not
/// interactable nobody receives it (the graphic still shields what is below).
class UiEventSystem {
public:
    /// Pixels a pressed pointer must move before a drag begins.
    static constexpr float DefaultDragThreshold = 10.0f;

    /// Hooks into `engine`'s input step.
    explicit UiEventSystem(Engine& engine);
    /// Leaves the input step; queued input is dropped.
    ~UiEventSystem();
    UiEventSystem(const UiEventSystem&) = delete;
    UiEventSystem& operator=(const UiEventSystem&) = delete;

    /// Queues pointer `id` going down at `position` (screen pixels).
    void PointerDown(int id, const Vector2& position);
    /// Queues pointer `id` moving to `position`; moves of a pointer that is not down are ignored
    /// (hovering is not tracked).
    void PointerMove(int id, const Vector2& position);
    /// Queues pointer `id` going up at `position` (a move there first when it has moved).
    void PointerUp(int id, const Vector2& position);
    /// Delivers the queued input now.
    void ProcessQueued();

    /// The topmost graphic that catches a pointer at `position` (screen pixels), or null.
    Graphic* Raycast(const Vector2& position) const;
    /// The handler a pointer at `position` would go to, or null.
    PointerHandler* HandlerAt(const Vector2& position) const;

    /// Whether pointer `id` is down (as far as the delivered input says).
    bool IsPointerDown(int id) const { return _pointers.contains(id); }

    /// Pixels a pressed pointer must move before a drag begins.
    float DragThreshold() const noexcept { return _dragThreshold; }
    /// Sets the drag threshold (not negative).
    void SetDragThreshold(float pixels);

    /// Forgets a handler that is going away (its destructor calls this on every system).
    static void ForgetEverywhere(const PointerHandler& handler) noexcept;

private:
    enum class Kind { Down, Move, Up };
    struct Input {
        Kind What;
        int Id;
        Vector2 Position;
    };
    struct Pointer {
        PointerHandler* Pressed = nullptr;
        Vector2 PressPosition{0.0f};
        Vector2 Position{0.0f};
        bool Dragging = false;
    };

    void Deliver(const Input& input);
    void Down(int id, const Vector2& position);
    void Move(int id, const Vector2& position);
    void Up(int id, const Vector2& position);
    /// The pressed handler when its component is still active and enabled, else null.
    static PointerHandler* Live(PointerHandler* handler);

    Engine& _engine;
    FrameHook::Id _hook;
    std::vector<Input> _queue;
    std::map<int, Pointer> _pointers;
    float _dragThreshold = DefaultDragThreshold;
};

}  // namespace engine::ui
