/*
 * Turns queued pointer input into calls on UI handlers. The engine's input hook drains the queue,
 * and each entry goes to Down, Move or Up. Down raycasts for a handler and records it under the
 * pointer's id; from then on that handler receives the pointer's events wherever it goes, until Up
 * removes the record. Handlers can be disabled by their own callbacks, so Live is asked again
 * between calls. A static list of all systems lets a dying handler be cleared from every record.
 */
#include "engine/ui/UiEventSystem.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "util/Errors.h"

namespace engine::ui {
namespace {
std::vector<UiEventSystem*>& Systems() {
    static std::vector<UiEventSystem*> systems;
    return systems;
}

/// The first active and enabled handler on `object` or its ancestors.
PointerHandler* HandlerOf(GameObject& object) {
    // Walks from the object towards the root, so the nearest handler wins; on one object the
    // earlier component wins.
    for (Transform* at = &object.GetTransform(); at; at = at->Parent()) {
        for (const auto& component : at->Owner().Components()) {
            if (component->IsDestroyed() || !component->IsActiveAndEnabled()) continue;
            if (auto* handler = dynamic_cast<PointerHandler*>(component.get())) return handler;
        }
    }
    return nullptr;
}
}  // namespace

UiEventSystem::UiEventSystem(Engine& engine) : _engine(engine) {
    // The hook captures `this`, so the destructor has to remove it and the system must not be
    // copied.
    _hook = _engine.InputHook().Add([this] { ProcessQueued(); });
    Systems().push_back(this);
}

UiEventSystem::~UiEventSystem() {
    std::erase(Systems(), this);
    _engine.InputHook().Remove(_hook);
}

void UiEventSystem::PointerDown(int id, const Vector2& position) { _queue.push_back({Kind::Down, id, position}); }
void UiEventSystem::PointerMove(int id, const Vector2& position) { _queue.push_back({Kind::Move, id, position}); }
void UiEventSystem::PointerUp(int id, const Vector2& position) { _queue.push_back({Kind::Up, id, position}); }

void UiEventSystem::SetDragThreshold(float pixels) {
    // Negated so that NaN is refused too; zero is allowed.
    if (!(pixels >= 0.0f)) throw util::ArgumentException("the drag threshold cannot be negative", "pixels");
    _dragThreshold = pixels;
}

void UiEventSystem::ProcessQueued() {
    // Handlers may queue more input while it is delivered: that waits for the next round.
    std::vector<Input> queue;
    // The loop then runs over a local vector, so a handler's push into `_queue` cannot invalidate
    // its iterators.
    queue.swap(_queue);
    for (const Input& input : queue) Deliver(input);
}

void UiEventSystem::Deliver(const Input& input) {
    switch (input.What) {
        case Kind::Down: Down(input.Id, input.Position); break;
        case Kind::Move: Move(input.Id, input.Position); break;
        case Kind::Up: Up(input.Id, input.Position); break;
    }
}

Graphic* UiEventSystem::Raycast(const Vector2& position) const {
    std::vector<Canvas*> canvases = _engine.GetWorld().FindObjectsOfType<Canvas>(false);
    std::erase_if(canvases, [](const Canvas* canvas) { return !canvas->IsActiveAndEnabled(); });
    // Sorted ascending and walked backwards, so the highest order is tried first; the stable sort
    // makes the later-found canvas win among equals.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->SortOrder < b->SortOrder; });
    for (auto canvas = canvases.rbegin(); canvas != canvases.rend(); ++canvas) {
        const std::vector<Graphic*> graphics = (*canvas)->Owner().GetComponentsInChildren<Graphic>(false);
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
            Graphic& graphic = **it;
            if (!graphic.RaycastTarget || !graphic.IsActiveAndEnabled()) continue;
            if (Canvas::Of(graphic.Owner()) != *canvas) continue;  // belongs to a nested canvas
            const auto* rect = graphic.Owner().GetComponent<RectTransform>();
            if (!rect || !rect->ContainsScreenPoint(position)) continue;
            if (!CanvasGroup::AllowsRaycasts(graphic.Owner())) continue;
            return &graphic;
        }
    }
    return nullptr;
}

PointerHandler* UiEventSystem::HandlerAt(const Vector2& position) const {
    Graphic* hit = Raycast(position);
    // A hit under a non-interactable group ends the search here instead of trying the graphics
    // beneath it.
    if (!hit || !CanvasGroup::AllowsInteraction(hit->Owner())) return nullptr;
    return HandlerOf(hit->Owner());
}

// The cast reads the object, so a handler already destroyed must have been set to null by
// ForgetEverywhere before it gets here.
PointerHandler* UiEventSystem::Live(PointerHandler* handler) {
    auto* component = dynamic_cast<Component*>(handler);
    if (!component || component->IsDestroyed() || !component->IsActiveAndEnabled()) return nullptr;
    return handler;
}

void UiEventSystem::Down(int id, const Vector2& position) {
    if (_pointers.contains(id)) Up(id, _pointers[id].Position);  // a lost release: finish the old press
    Graphic* hit = Raycast(position);
    PointerHandler* handler =
        hit && CanvasGroup::AllowsInteraction(hit->Owner()) ? HandlerOf(hit->Owner()) : nullptr;
    // Recorded even without a handler, so the pointer counts as down, and before the callback, so
    // the handler already sees it that way.
    _pointers[id] = Pointer{handler, position, position, false};
    if (handler) handler->OnPointerDown({id, position, Vector2(0.0f), position, hit ? &hit->Owner() : nullptr});
}

void UiEventSystem::Move(int id, const Vector2& position) {
    const auto found = _pointers.find(id);
    if (found == _pointers.end()) return;  // hovering is not tracked
    Pointer& pointer = found->second;
    const Vector2 delta = position - pointer.Position;
    // Updated before the handler check, so the position stays current even when nobody receives
    // the move.
    pointer.Position = position;
    PointerHandler* handler = Live(pointer.Pressed);
    if (!handler) return;
    // This raycast only fills in the object under the pointer; it does not change who receives the
    // event.
    Graphic* hit = Raycast(position);
    const PointerEvent event{id, position, delta, pointer.PressPosition, hit ? &hit->Owner() : nullptr};
    handler->OnPointerMove(event);
    // Distance is measured from the press, not the last move. With a threshold of 10 and a press
    // at (100, 100), a move to (106, 100) starts nothing, and one to (112, 100) begins the drag
    // and also delivers OnDrag with the same event. The delta test keeps a zero threshold from
    // starting a drag without movement.
    if (!pointer.Dragging && glm::distance(position, pointer.PressPosition) >= _dragThreshold && delta != Vector2(0.0f)) {
        pointer.Dragging = true;
        if (Live(pointer.Pressed)) pointer.Pressed->OnBeginDrag(event);
    }
    if (pointer.Dragging && Live(pointer.Pressed)) pointer.Pressed->OnDrag(event);
}

void UiEventSystem::Up(int id, const Vector2& position) {
    const auto found = _pointers.find(id);
    if (found == _pointers.end()) return;
    // Delivers the last stretch as a move first, which may itself begin a drag.
    if (position != found->second.Position) Move(id, position);
    const Pointer pointer = found->second;
    // Erased before the callbacks below, so IsPointerDown is already false when they run.
    _pointers.erase(id);
    Graphic* hit = Raycast(position);
    const PointerEvent event{id, position, Vector2(0.0f), pointer.PressPosition, hit ? &hit->Owner() : nullptr};
    // Each call may destroy or disable the handler: check it is still there before the next one.
    if (!Live(pointer.Pressed)) return;
    pointer.Pressed->OnPointerUp(event);
    // A click needs the release to resolve to the pressed handler. Pressing one child and
    // releasing over another counts if both lead to the same ancestor handler. A drag does not
    // prevent the click, and OnEndDrag comes after it.
    if (Live(pointer.Pressed) && HandlerAt(position) == pointer.Pressed) pointer.Pressed->OnPointerClick(event);
    if (pointer.Dragging && Live(pointer.Pressed)) pointer.Pressed->OnEndDrag(event);
}

// Clears the handler but keeps the entries, so the pointers still count as down until released and
// their later events go to nobody.
void UiEventSystem::ForgetEverywhere(const PointerHandler& handler) noexcept {
    for (UiEventSystem* system : Systems()) {
        for (auto& [id, pointer] : system->_pointers) {
            if (pointer.Pressed == &handler) pointer.Pressed = nullptr;
        }
    }
}

}  // namespace engine::ui

