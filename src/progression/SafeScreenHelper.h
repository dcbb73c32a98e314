#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Screen.h"
#include "util/Event.h"

namespace engine::ui {
class Canvas;
class RectTransform;
}  // namespace engine::ui

namespace progression {

/// Sits on every interface canvas. All helpers share one registry: every canvas gets the same
/// reference resolution and camera, and each fits its content panel (`_safeAreaTransform`) to the
/// screen's safe area by anchors, when it starts and whenever the safe area changes.
///
/// The first helper of the registry watches the screen once a frame: on a handheld screen it
/// announces orientation changes (`OnOrientationChange`) and refits every panel when the safe
/// area changes; on a desktop window it announces resolution changes (`OnResolutionChange`).
///
/// It differs from `engine::ui::SafeAreaFitter`, which refits its own rectangle every frame and
/// also clears its offsets: this helper touches only the panel's anchors, and only when the
/// safe area changed. A panel is fitted by one of the two, never both.
class SafeScreenHelper : public engine::Component {
public:
    /// Raised after the orientation of a handheld screen changed.
    static util::Event<>& OnOrientationChange();
    /// Raised after the resolution of a desktop window changed.
    static util::Event<>& OnResolutionChange();
    /// Whether the screen was landscape at the last orientation or resolution change; false
    /// before the first.
    static bool isLandscape() noexcept;

    /// Every live helper, in the order they woke up.
    static const std::vector<SafeScreenHelper*>& Helpers() noexcept;

    /// Gives `camera` to every canvas that has none, now and when later helpers wake up; the
    /// same camera again does nothing. A camera that is destroyed (with its object or its scene,
    /// or on its own) is forgotten: no canvas of a helper keeps it, and later helpers get none.
    static void SetAllCanvasCamera(engine::Component* camera);
    /// Gives every canvas the reference resolution `resolution`, now and when later helpers wake
    /// up; one equal to the current value does nothing.
    static void SetAllReferenceResolutions(engine::Vector2 resolution);
    /// The size of the first helper's canvas in reference units. Raises
    /// `util::InvalidOperationException` when no helper is alive.
    static engine::Vector2 CanvasSize();
    /// The size of the first content panel among the helpers, in reference units; else
    /// `CanvasSize()`.
    static engine::Vector2 SafeAreaSize();
    /// The reference resolution every canvas gets: 1080 × 1920 unless set.
    static engine::Vector2 GetReferenceResolution() noexcept;

    /// Forgets the shared state (the wanted resolution and camera, the last screen seen and
    /// `isLandscape`), keeping the registry and the subscribers: for a run that starts afresh.
    static void ResetSharedState();

    /// Joins the registry, takes its canvas (which must be on the same object; else
    /// `util::InvalidOperationException`), gives it the wanted reference resolution and camera,
    /// and records the screen if no helper has yet.
    void Awake() override;
    /// Fits the content panel.
    void Start() override;
    /// The first helper of the registry checks the screen for changes.
    void Update() override;
    /// Leaves the registry.
    void OnDestroy() override;

    /// The panel to keep within the safe area (a scene sets it as "_safeAreaTransform"); none
    /// for a canvas without one. Takes effect at the next fitting.
    void SetSafeAreaTransform(engine::ui::RectTransform* panel) noexcept { _safeAreaTransform = panel; }

    /// Sets the content panel's anchors to the current screen's safe area; nothing without a
    /// panel.
    void ApplySafeArea();

    /// Scene-file fields: "_safeAreaTransform".
    static void Describe(engine::FieldList<SafeScreenHelper>& fields);

private:
    /// The hidden component on the wanted camera's object that forgets the camera when freed.
    class CameraLink;

    /// The wanted camera while it lives; null when none is wanted or it was destroyed.
    static engine::Component* LiveWantedCamera();
    /// Takes `camera` from every helper's canvas and forgets it if it is the wanted one.
    static void ForgetCamera(const engine::Component* camera);

    void UpdateReferenceResolution();
    void UpdateCanvasCamera();

    static void OrientationChange(const engine::ui::Screen& screen);
    static void SafeAreaChange(const engine::ui::Screen& screen);
    static void ResolutionChange(const engine::ui::Screen& screen);

    /// The panel to keep within the safe area; may be absent.
    engine::ui::RectTransform* _safeAreaTransform = nullptr;
    /// The canvas of this object (it also carries the reference resolution).
    engine::ui::Canvas* _canvas = nullptr;
    /// The rectangle of this object, if it has one.
    engine::ui::RectTransform* _rectTransform = nullptr;
};

}  // namespace progression
