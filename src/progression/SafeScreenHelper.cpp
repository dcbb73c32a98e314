/*
 * Keeps the canvases of the live helpers on one wanted reference resolution and camera, and turns
 * screen changes into events and refitted panels. Helpers enter a shared registry in `Awake`; the
 * setters store a wanted value and push it to those registered, while a later helper pulls the
 * same value as it wakes. The helper at the front of the registry polls the screen in `Update`,
 * compares it with the last values seen and calls the matching change handler. The wanted camera
 * is held by raw pointer, so a link on its object and a search of that object's components tell
 * when it has gone.
 */
#include "progression/SafeScreenHelper.h"

#include <algorithm>

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "util/Errors.h"

namespace progression {

namespace {

/// What every helper shares for the run.
struct SharedState {
    util::Event<> orientationChange;
    util::Event<> resolutionChange;
    // In wake order and not owned; `Awake` adds an entry and `OnDestroy` removes it. The order
    // matters, since the front helper does the polling.
    std::vector<SafeScreenHelper*> helpers;
    // False until a helper has recorded the screen that later checks compare against.
    bool screenChangeVarsInitialized = false;
    engine::ui::ScreenOrientation lastOrientation = engine::ui::ScreenOrientation::Portrait;
    engine::Vector2 lastResolution{0.0f};
    /// The safe area at the last check: its position as well as its size, so that a notch that
    /// moves to the other side (the device turned half round) refits the panels too.
    engine::ui::Rect lastSafeArea;
    engine::Vector2 wantedReferenceResolution{1080.0f, 1920.0f};
    // Not owned and possibly stale: read it through `LiveWantedCamera`, which checks that the
    // camera is still there.
    engine::Component* wantedCanvasCamera = nullptr;
    /// The wanted camera's object; alive while the camera is wanted (its `CameraLink` says when it goes).
    engine::GameObject* wantedCameraObject = nullptr;
    bool isLandscape = false;
};

SharedState& Shared() {
    static SharedState state;
    return state;
}

/// The engine's vector equality: closer than 1e-5.
bool Same(engine::Vector2 a, engine::Vector2 b) {
    const engine::Vector2 d = a - b;
    // Squared lengths are compared, which spares the square root: 1e-5 squared is 1e-10. Sizes
    // that differ by one pixel give at least 1 and so count as different.
    return d.x * d.x + d.y * d.y < 1e-10f;
}

bool Same(const engine::ui::Rect& a, const engine::ui::Rect& b) {
    return Same(a.Min(), b.Min()) && Same(a.Size(), b.Size());
}

}  // namespace

/// Sits on the object of a camera the helpers were given. Freed with the object (the object
/// destroyed or its scene unloaded), it takes the camera from the helpers, so none of them hands
/// out, or leaves on a canvas, a pointer to a freed camera.
class SafeScreenHelper::CameraLink final : public engine::Component {
public:
    explicit CameraLink(const engine::Component& camera) : _camera(&camera) {}
    // The camera may already be freed at this point, so its address is only compared, not
    // followed.
    ~CameraLink() override { ForgetCamera(_camera); }

    /// The camera the link watches.
    const engine::Component* Camera() const noexcept { return _camera; }

private:
    const engine::Component* _camera;
};

util::Event<>& SafeScreenHelper::OnOrientationChange() { return Shared().orientationChange; }
util::Event<>& SafeScreenHelper::OnResolutionChange() { return Shared().resolutionChange; }
bool SafeScreenHelper::isLandscape() noexcept { return Shared().isLandscape; }
const std::vector<SafeScreenHelper*>& SafeScreenHelper::Helpers() noexcept { return Shared().helpers; }
engine::Vector2 SafeScreenHelper::GetReferenceResolution() noexcept { return Shared().wantedReferenceResolution; }

// Canvases keep the resolution and camera they already carry. The next helper to wake records the
// screen again; if none wakes first, the front helper's `Update` compares with the values reset
// here and may report a change.
void SafeScreenHelper::ResetSharedState() {
    SharedState& state = Shared();
    state.screenChangeVarsInitialized = false;
    state.lastOrientation = engine::ui::ScreenOrientation::Portrait;
    state.lastResolution = engine::Vector2(0.0f);
    state.lastSafeArea = {};
    state.wantedReferenceResolution = {1080.0f, 1920.0f};
    state.wantedCanvasCamera = nullptr;
    state.wantedCameraObject = nullptr;
    state.isLandscape = false;
}

void SafeScreenHelper::SetAllCanvasCamera(engine::Component* camera) {
    SharedState& state = Shared();
    // Asking for the live camera, not the stored pointer, first clears one that was destroyed on
    // its own. The canvases that held it are then empty and can take the new one.
    if (camera == LiveWantedCamera()) return;
    state.wantedCanvasCamera = camera;
    // Null only stops the handing out: canvases that already have the old camera keep it, and its
    // link still takes it from them when its object goes.
    state.wantedCameraObject = camera ? &camera->Owner() : nullptr;
    if (camera) {
        const auto links = camera->Owner().GetComponents<CameraLink>();
        // One object can carry several cameras, so a link counts only if it watches this one.
        // Giving A, then B, then A again adds no second link for A.
        const bool linked =
            std::any_of(links.begin(), links.end(), [&](const CameraLink* link) { return link->Camera() == camera; });
        if (!linked) camera->Owner().AddComponent<CameraLink>(*camera);
    }
    for (SafeScreenHelper* helper : state.helpers) helper->UpdateCanvasCamera();
}

engine::Component* SafeScreenHelper::LiveWantedCamera() {
    SharedState& state = Shared();
    engine::Component* camera = state.wantedCanvasCamera;
    if (!camera) return nullptr;
    // The object lives (its link has not gone); the camera may have been destroyed on its own.
    // Only the addresses of the object's components are compared: the camera is not reached.
    const auto& components = state.wantedCameraObject->Components();
    const bool alive = std::any_of(components.begin(), components.end(), [&](const auto& component) {
        // An address match is not enough, because a destroyed component can still be in the list.
        return component.get() == camera && !component->IsDestroyed();
    });
    if (alive) return camera;
    // The link acts only when it is freed itself, so a camera destroyed while its object lives on
    // is cleared from the canvases here.
    ForgetCamera(camera);
    return nullptr;
}

void SafeScreenHelper::ForgetCamera(const engine::Component* camera) {
    SharedState& state = Shared();
    // The wanted camera and the canvases are handled separately: a camera that another has
    // replaced as the wanted one may still be on some canvases.
    if (state.wantedCanvasCamera == camera) {
        state.wantedCanvasCamera = nullptr;
        state.wantedCameraObject = nullptr;
    }
    for (SafeScreenHelper* helper : state.helpers) {
        if (helper->_canvas->WorldCamera == camera) helper->_canvas->WorldCamera = nullptr;
    }
}

void SafeScreenHelper::SetAllReferenceResolutions(engine::Vector2 resolution) {
    SharedState& state = Shared();
    // A repeated value returns early, so a canvas whose resolution was changed elsewhere is not
    // set back by it.
    if (Same(resolution, state.wantedReferenceResolution)) return;
    state.wantedReferenceResolution = resolution;
    for (SafeScreenHelper* helper : state.helpers) helper->UpdateReferenceResolution();
}

engine::Vector2 SafeScreenHelper::CanvasSize() {
    const SharedState& state = Shared();
    if (state.helpers.empty()) {
        throw util::InvalidOperationException("The canvas size needs a SafeScreenHelper on a live canvas");
    }
    return state.helpers.front()->_canvas->Size();
}

engine::Vector2 SafeScreenHelper::SafeAreaSize() {
    // The first helper in wake order that has a panel decides. With no helper at all the loop
    // finds nothing and `CanvasSize` raises its exception.
    for (const SafeScreenHelper* helper : Shared().helpers) {
        if (helper->_safeAreaTransform) return helper->_safeAreaTransform->CanvasRect().Size();
    }
    return CanvasSize();
}

void SafeScreenHelper::Awake() {
    SharedState& state = Shared();
    if (std::find(state.helpers.begin(), state.helpers.end(), this) == state.helpers.end()) {
        state.helpers.push_back(this);
    }
    _canvas = Owner().GetComponent<engine::ui::Canvas>();
    _rectTransform = Owner().GetComponent<engine::ui::RectTransform>();
    if (!_canvas) {
        // The entry must go before the throw, because the shared methods follow `_canvas` of
        // registered helpers without a null check.
        state.helpers.erase(std::find(state.helpers.begin(), state.helpers.end(), this));
        throw util::InvalidOperationException("The SafeScreenHelper on '" + GetTransform().Path() +
                                              "' needs a Canvas on its object");
    }
    UpdateReferenceResolution();
    UpdateCanvasCamera();
    // Only a starting point is recorded, with no event raised; `isLandscape` stays as it is until
    // the first change.
    if (!state.screenChangeVarsInitialized) {
        const engine::ui::Screen& screen = engine::ui::Screen::Current();
        state.lastOrientation = screen.Orientation();
        state.lastResolution = screen.Size();
        state.lastSafeArea = screen.SafeArea();
        state.screenChangeVarsInitialized = true;
    }
}

void SafeScreenHelper::Start() { ApplySafeArea(); }

void SafeScreenHelper::Update() {
    SharedState& state = Shared();
    // One poller is enough for the shared state. When the front helper leaves the registry, the
    // next in wake order takes over.
    if (state.helpers.empty() || state.helpers.front() != this) return;
    const engine::ui::Screen& screen = engine::ui::Screen::Current();
    if (screen.Handheld()) {
        // Orientation subscribers run before the panels are refitted, so they still see the old
        // anchors. The safe area is checked even if the orientation is unchanged, as after a half
        // turn.
        if (screen.Orientation() != state.lastOrientation) OrientationChange(screen);
        SafeAreaChange(screen);
    } else if (!Same(screen.Size(), state.lastResolution)) {
        ResolutionChange(screen);
    }
}

void SafeScreenHelper::OnDestroy() {
    std::vector<SafeScreenHelper*>& helpers = Shared().helpers;
    // Also works for a helper that is not in the registry, such as one whose `Awake` threw, and
    // keeps the order of the others.
    helpers.erase(std::remove(helpers.begin(), helpers.end(), this), helpers.end());
}

void SafeScreenHelper::ApplySafeArea() {
    if (!_safeAreaTransform) return;
    const engine::ui::Screen& screen = engine::ui::Screen::Current();
    const engine::ui::Rect safe = screen.SafeArea();
    const engine::Vector2 pixels = screen.Size();  // the canvas covers the whole screen
    // Anchors are fractions of the screen, so the reference resolution plays no part. On a 1000 ×
    // 2000 screen with a safe area from (0, 100) to (1000, 1900), they become (0, 0.05) and (1,
    // 0.95).
    _safeAreaTransform->AnchorMin = safe.Min() / pixels;
    _safeAreaTransform->AnchorMax = safe.Max() / pixels;
}

void SafeScreenHelper::UpdateReferenceResolution() {
    const engine::Vector2 wanted = Shared().wantedReferenceResolution;
    if (!Same(_canvas->ReferenceResolution, wanted)) _canvas->ReferenceResolution = wanted;
}

void SafeScreenHelper::UpdateCanvasCamera() {
    engine::Component* wanted = LiveWantedCamera();
    // A camera already on the canvas stays, whether the scene or an earlier call put it there.
    if (!_canvas->WorldCamera && wanted) _canvas->WorldCamera = wanted;
}

void SafeScreenHelper::OrientationChange(const engine::ui::Screen& screen) {
    SharedState& state = Shared();
    state.lastOrientation = screen.Orientation();
    state.lastResolution = screen.Size();
    // Set before the event, so subscribers read the new value from `isLandscape`.
    state.isLandscape = state.lastOrientation == engine::ui::ScreenOrientation::Landscape;
    state.orientationChange.Invoke();
}

void SafeScreenHelper::SafeAreaChange(const engine::ui::Screen& screen) {
    SharedState& state = Shared();
    if (Same(screen.SafeArea(), state.lastSafeArea)) return;
    state.lastSafeArea = screen.SafeArea();
    // Iterating over a copy keeps the loop valid if the registry changes during it.
    const std::vector<SafeScreenHelper*> helpers = state.helpers;
    for (SafeScreenHelper* helper : helpers) helper->ApplySafeArea();
}

void SafeScreenHelper::ResolutionChange(const engine::ui::Screen& screen) {
    SharedState& state = Shared();
    if (Same(screen.Size(), state.lastResolution)) return;
    state.lastResolution = screen.Size();
    // A square window counts as not landscape: 1280 × 720 gives true, 800 × 800 false.
    state.isLandscape = screen.Height() < screen.Width();
    state.resolutionChange.Invoke();
}

void SafeScreenHelper::Describe(engine::FieldList<SafeScreenHelper>& fields) {
    fields.Field("_safeAreaTransform", &SafeScreenHelper::_safeAreaTransform);
}

}  // namespace progression
