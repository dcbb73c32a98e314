#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/PropertyTarget.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tween.h"

namespace engine {
class Transform;
}  // namespace engine

namespace engine::tween {

/// Makes tweens and plays them: every running tween moves on by the frame time once per update.
///
/// `TweenManager::Of(engine)` is the engine's own manager: made on first use, it runs in the
/// engine's late hook (after the work queue, before the components' late step) and lives on a
/// hidden object "[Tweens]" kept across scene loads, so it goes away with the engine's world.
/// A manager made with `TweenManager()` runs only when `Update` is called.
///
/// A tween made before a frame's late hook first moves in that frame (by its whole frame time);
/// one made while tweens update (in a tween callback) first moves in the next frame. Tweens of a
/// transform or of a component die quietly, without completing, once their object is destroyed
/// (a property target that is not a component must outlive its tweens).
class TweenManager {
public:
    /// A manager that the caller updates.
    TweenManager() = default;
    /// A manager updated by `engine` once per frame, in its late hook, until it is destroyed; it
    /// must not outlive the engine.
    explicit TweenManager(Engine& engine);
    /// Detaches from the engine and kills its tweens quietly (their handles stay safe).
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    /// The manager of `engine`, made and attached on first use.
    static TweenManager& Of(Engine& engine);
    /// The manager of the current engine; an error when there is none.
    static TweenManager& Current();

    /// Moves every running tween on by `deltaSeconds`, in the order they were made. An error from a
    /// callback kills that tween and leaves the update (the later tweens move next time).
    void Update(float deltaSeconds);

    /// Tweens still playing or waiting for their delay (sequence children not counted).
    std::size_t ActiveCount() const;
    /// Kills every tween; with `complete`, each jumps to its end and completes first.
    void KillAll(bool complete = false);

    /// The ease of tweens made from now on (out-quad unless changed).
    void SetDefaultEase(Ease ease) { _defaultEase = ease; }
    Ease DefaultEase() const { return _defaultEase; }

    // -- Transforms ------------------------------------------------------------------------

    /// Moves the world position to `to` over `seconds`.
    Tween Move(Transform& transform, const Vector3& to, float seconds);
    /// Moves the local position to `to`.
    Tween MoveLocal(Transform& transform, const Vector3& to, float seconds);
    /// Scales (local scale) to `to`.
    Tween Scale(Transform& transform, const Vector3& to, float seconds);
    /// Scales uniformly to `to` on every axis.
    Tween Scale(Transform& transform, float to, float seconds) { return Scale(transform, Vector3(to), seconds); }
    /// Turns the world rotation to `to` the short way round.
    Tween Rotate(Transform& transform, const Quaternion& to, float seconds);
    /// Turns the local rotation to `to` the short way round.
    Tween RotateLocal(Transform& transform, const Quaternion& to, float seconds);
    /// Shakes the local position around its start and brings it back there. `vibrato` is shakes
    /// per second, `randomness` (0 to 180 degrees) how far each shake turns away from straight
    /// back; a zero axis of `strength` stays still. The shake's ease is linear unless set.
    Tween Shake(Transform& transform, float seconds, const Vector3& strength, float vibrato = 10.0f,
                float randomness = 90.0f, bool snapping = false, bool fadeOut = true);
    /// Shakes by up to `strength` along every axis.
    Tween Shake(Transform& transform, float seconds, float strength = 1.0f, float vibrato = 10.0f,
                float randomness = 90.0f, bool snapping = false, bool fadeOut = true) {
        return Shake(transform, seconds, Vector3(strength), vibrato, randomness, snapping, fadeOut);
    }

    // -- Properties (user interface) -------------------------------------------------------

    /// Tweens the "AnchoredPosition" property (Vector2) to `to`.
    Tween AnchorMove(PropertyTarget& target, const Vector2& to, float seconds);
    /// Tweens the "Color" property to `to`.
    Tween ColorTo(PropertyTarget& target, const Color& to, float seconds);
    /// Tweens the "Alpha" property (float), as of a group, to `to`.
    Tween Fade(PropertyTarget& target, float to, float seconds);
    /// Tweens the property `name` of kind float, Vector2, Vector3 or Color (the kind of `to`).
    /// An error when the target has no such property of that kind.
    template <class T>
    Tween Property(PropertyTarget& target, std::string name, const T& to, float seconds);

    // -- Values ----------------------------------------------------------------------------

    /// Tweens a number read by `getter` (at the start) and written by `setter` to `to`.
    Tween Value(std::function<float()> getter, std::function<void(float)> setter, float to, float seconds);
    /// Tweens a whole number; the written values are rounded to the nearest.
    Tween IntValue(std::function<int()> getter, std::function<void(int)> setter, int to, float seconds);

    // -- Sequences -------------------------------------------------------------------------

    /// An empty sequence, playing from the next update once filled.
    Sequence CreateSequence();

private:
    template <class Core>
    Tween Add(std::shared_ptr<Core> core);
    Tween AddProperty(PropertyTarget& target, std::string name, const PropertyValue& to, float seconds);

    std::vector<std::shared_ptr<detail::TweenCore>> _tweens;
    std::vector<std::shared_ptr<detail::TweenCore>> _added;  ///< made while updating
    Ease _defaultEase = Ease::OutQuad;
    bool _updating = false;
    Engine* _engine = nullptr;
    FrameHook::Id _hook = 0;
};

template <class T>
Tween TweenManager::Property(PropertyTarget& target, std::string name, const T& to, float seconds) {
    return AddProperty(target, std::move(name), PropertyValue(to), seconds);
}

}  // namespace engine::tween
