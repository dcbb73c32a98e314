#pragma once

#include <cstdint>
#include <type_traits>

namespace engine {

class GameObject;
class Transform;
class World;

/// The engine steps a component type takes part in; the others are never called for it.
enum ComponentSteps : std::uint8_t {
    NoSteps = 0,
    UpdateStep = 1 << 0,
    FixedUpdateStep = 1 << 1,
    LateUpdateStep = 1 << 2,
    AllSteps = UpdateStep | FixedUpdateStep | LateUpdateStep,
};

/// Behaviour attached to a scene object. The engine calls the life-cycle steps below; a type
/// overrides the ones it needs (as public members, so the engine can tell which it has):
///
/// - `Awake`: once, when the component first exists on an object that is active in the hierarchy;
/// - `OnEnable` / `OnDisable`: each time it becomes active and enabled, or stops being so;
/// - `Start`: once, before its first per-frame or fixed step;
/// - `Update` (per frame), `FixedUpdate` (per 0.02 s physics step), `LateUpdate` (after the work
///   queue, before drawing);
/// - `OnDestroy`: when it is destroyed, if it was awake;
/// - `OnApplicationPause`: when the application is paused or resumed.
///
/// A type that also implements `ImmediateDrawer` draws in the frame's immediate-mode step.
class Component {
public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    GameObject& Owner() const { return *_owner; }
    Transform& GetTransform() const;
    World& GetWorld() const;

    /// Whether the component itself is enabled (its object may still be inactive).
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);

    /// Enabled and on an object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    /// Marked for destruction at the end of the frame (or already destroyed).
    bool IsDestroyed() const { return _destroyed; }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}

private:
    friend class GameObject;
    friend class World;

    GameObject* _owner = nullptr;
    std::uint8_t _steps = AllSteps;
    bool _enabled = true;
    bool _awake = false;
    bool _started = false;
    bool _enabledSeen = false;  ///< OnEnable ran and OnDisable has not yet
    bool _destroyed = false;
};

/// The steps that type `T` overrides.
template <class T>
constexpr std::uint8_t StepsOf() {
    std::uint8_t steps = NoSteps;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) steps |= UpdateStep;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) steps |= FixedUpdateStep;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) steps |= LateUpdateStep;
    return steps;
}

}  // namespace engine
