#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "engine/core/Math.h"
#include "engine/core/PropertyTarget.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenCore.h"

namespace engine::tween::detail {

// -- Blending values --------------------------------------------------------------------------
// `Mix` returns `from` at 0 and `to` at 1 exactly; `Shifted` is the start of loop `loop` of an
// incremental tween from `from` to `to`.

inline double Mix(double from, double to, float t) { return (1.0 - t) * from + static_cast<double>(t) * to; }
inline float Mix(float from, float to, float t) { return (1.0f - t) * from + t * to; }
inline Vector2 Mix(const Vector2& from, const Vector2& to, float t) { return (1.0f - t) * from + t * to; }
inline Vector3 Mix(const Vector3& from, const Vector3& to, float t) { return (1.0f - t) * from + t * to; }
inline Color Mix(const Color& from, const Color& to, float t) {
    return {Mix(from.r, to.r, t), Mix(from.g, to.g, t), Mix(from.b, to.b, t), Mix(from.a, to.a, t)};
}
inline Quaternion Mix(const Quaternion& from, const Quaternion& to, float t) {
    if (t <= 0.0f) return from;
    if (t >= 1.0f) return to;
    return glm::slerp(from, to, t);
}

template <class T>
T Shifted(const T& from, const T& to, int loop) {
    return Mix(from, to, static_cast<float>(loop));
}
inline double Shifted(double from, double to, int loop) { return from + (to - from) * loop; }
inline Quaternion Shifted(const Quaternion& from, const Quaternion& to, int loop) {
    const Quaternion turn = to * glm::inverse(from);
    const float angle = glm::angle(turn);
    if (angle < 1e-6f) return from;
    return glm::normalize(glm::angleAxis(angle * static_cast<float>(loop), glm::axis(turn)) * from);
}

/// The end value on the short way round from `from`: a rotation and its negation are the same.
template <class T>
T Shortest(const T&, const T& to) {
    return to;
}
inline Quaternion Shortest(const Quaternion& from, const Quaternion& to) {
    return glm::dot(from, to) < 0.0f ? -to : to;
}

// -- Where values go --------------------------------------------------------------------------

struct WorldPosition {
    Transform* Target;
    Vector3 Get() const { return Target->Position(); }
    void Set(const Vector3& value) const { Target->SetPosition(value); }
};
struct LocalPosition {
    Transform* Target;
    Vector3 Get() const { return Target->LocalPosition(); }
    void Set(const Vector3& value) const { Target->SetLocalPosition(value); }
};
struct LocalScale {
    Transform* Target;
    Vector3 Get() const { return Target->LocalScale(); }
    void Set(const Vector3& value) const { Target->SetLocalScale(value); }
};
struct WorldRotation {
    Transform* Target;
    Quaternion Get() const { return Target->Rotation(); }
    void Set(const Quaternion& value) const { Target->SetRotation(value); }
};
struct LocalRotation {
    Transform* Target;
    Quaternion Get() const { return Target->LocalRotation(); }
    void Set(const Quaternion& value) const { Target->SetLocalRotation(value); }
};

/// A named property of a `PropertyTarget`; `Fallback` stands in when it cannot be read.
template <class T>
struct NamedProperty {
    PropertyTarget* Target;
    std::string Name;
    T Fallback;
    T Get() const {
        const std::optional<PropertyValue> value = Target->GetProperty(Name);
        if (value && std::holds_alternative<T>(*value)) return std::get<T>(*value);
        return Fallback;
    }
    void Set(const T& value) const { Target->SetProperty(Name, PropertyValue(value)); }
};

/// A value reached through a getter and a setter.
template <class T>
struct Accessors {
    std::function<T()> Getter;
    std::function<void(T)> Setter;
    T Get() const { return Getter(); }
    void Set(const T& value) const { Setter(value); }
};

/// A whole number reached through a getter and a setter, blended as a real number and rounded.
struct IntAccessors {
    std::function<int()> Getter;
    std::function<void(int)> Setter;
    double Get() const { return Getter(); }
    void Set(double value) const { Setter(static_cast<int>(std::lround(value))); }
};

/// A tween of one value from where it is when the tween starts to `to`.
template <class T, class Access>
class ValueCore final : public TweenCore {
public:
    ValueCore(Access access, T to, float seconds, Ease easing)
        : TweenCore(seconds, easing), _access(std::move(access)), _to(std::move(to)) {}

    const T& From() const { return _from; }
    const T& To() const { return _to; }

private:
    void Begin() override {
        _from = _access.Get();
        _to = Shortest(_from, _to);
    }
    void Render(double seconds, int loop) override {
        const float t = Progress(seconds);
        if (Looping == LoopType::Incremental) {
            _access.Set(Mix(Shifted(_from, _to, loop), Shifted(_from, _to, loop + 1), t));
        } else {
            _access.Set(Mix(_from, _to, t));
        }
    }

    Access _access;
    T _from{};
    T _to;
};

}  // namespace engine::tween::detail
