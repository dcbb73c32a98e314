/*
 * Builds tweens for transforms, named properties and getter/setter pairs, and plays them once per
 * update. Each factory checks its arguments, makes a core, ties it to its target's object where
 * there is one, and puts it in a list; the caller gets a handle that shares the core. While an
 * update runs, new cores wait in `_added`, so `_tweens` keeps its size and order until the
 * outermost update settles both lists. Killed and finished cores stay listed until then, so code
 * that reads the lists must check their state.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/SequenceCore.h"
#include "engine/tween/ShakeCore.h"
#include "engine/tween/TweenKinds.h"
#include "util/Errors.h"

namespace engine::tween {

namespace {

using detail::TweenCore;
using State = TweenCore::State;

/// Holds an engine's own manager on the hidden "[Tweens]" object; the manager goes with it.
class ManagerHolder final : public Component {
public:
    // `Manager` is built first and hooks itself to the engine; listing the holder afterwards lets
    // `TweenManager::Of` find it by engine address.
    explicit ManagerHolder(Engine& engine) : Manager(engine), _engine(&engine) { Holders().push_back(this); }
    // Leaves the list before `Manager` is destroyed, so `Of` cannot return a manager that is being
    // torn down.
    ~ManagerHolder() override { std::erase(Holders(), this); }

    /// The holders of live engines.
    static std::vector<ManagerHolder*>& Holders() {
        static std::vector<ManagerHolder*> holders;
        return holders;
    }
    Engine* GetEngine() const { return _engine; }

    TweenManager Manager;

private:
    Engine* _engine;
};

void CheckSeconds(float seconds) {
    // The negated comparison also rejects NaN, which fails every comparison. Zero passes.
    if (!(seconds >= 0.0f) || std::isinf(seconds)) {
        throw util::ArgumentException("A tween lasts a finite number of seconds, not negative", "seconds");
    }
}

/// The component behind a property target, if it is one.
const Component* ComponentOf(PropertyTarget& target) { return dynamic_cast<const Component*>(&target); }

}  // namespace

TweenManager::TweenManager(Engine& engine) : _engine(&engine) {
    // The hook captures `this`, so the destructor has to remove it. The frame time is read on each
    // run, not here.
    _hook = engine.LateHook().Add([this] { Update(_engine->DeltaTime()); });
}

TweenManager::~TweenManager() {
    // `_engine` is null for a manager that its caller updates, which has no hook to remove.
    if (_engine) _engine->LateHook().Remove(_hook);
    // Quietly: their targets may already be gone.
    for (const auto& core : _tweens) core->Kill();
    // Handles share the cores and can outlive the manager, so cores still waiting in `_added` must
    // be stopped too.
    for (const auto& core : _added) core->Kill();
}

TweenManager& TweenManager::Of(Engine& engine) {
    for (ManagerHolder* holder : ManagerHolder::Holders()) {
        if (holder->GetEngine() == &engine) return holder->Manager;
    }
    // Adding the component runs the holder's constructor, which lists it, so the next call for
    // this engine returns from the loop above.
    GameObject& object = engine.GetWorld().CreateObject("[Tweens]");
    engine.GetWorld().DontDestroyOnLoad(object);
    return object.AddComponent<ManagerHolder>(engine).Manager;
}

TweenManager& TweenManager::Current() {
    Engine* engine = Engine::Current();
    if (!engine) throw util::InvalidOperationException("There is no engine to play tweens in");
    return Of(*engine);
}

void TweenManager::Update(float deltaSeconds) {
    if (!(deltaSeconds >= 0.0f)) throw util::ArgumentException("Tweens cannot move back in time", "deltaSeconds");
    // A callback may call `Update` again. The inner call then finds the flag set and leaves both
    // flag and lists to the outer one, whose index into `_tweens` must stay valid.
    const bool outer = !_updating;
    _updating = true;
    const auto settle = [&] {
        if (!outer) return;
        _updating = false;
        // Drops tweens that ended and those a sequence has taken over, since they are no longer
        // advanced from here.
        std::erase_if(_tweens, [](const auto& core) { return core->Parent || core->GetState() != State::Running; });
        for (auto& core : _added) {
            // A tween made during the update may already have been killed or put in a sequence, so
            // the same test applies before it joins.
            if (!core->Parent && core->GetState() == State::Running) _tweens.push_back(std::move(core));
        }
        _added.clear();
    };
    // Declared outside the `try` so that the handler knows which tween threw.
    std::size_t i = 0;
    try {
        const double delta = deltaSeconds;
        for (; i < _tweens.size(); ++i) {
            if (!_tweens[i]->Parent) _tweens[i]->Advance(delta);
        }
    } catch (...) {
        // A tween whose callback throws stops, so that it does not break every frame after.
        _tweens[i]->Kill();
        // Settling must also happen on the way out of an error; otherwise `_updating` would stay
        // true and new tweens would pile up in `_added` without playing.
        settle();
        throw;
    }
    settle();
}

std::size_t TweenManager::ActiveCount() const {
    const auto running = [](const auto& core) { return !core->Parent && core->GetState() == State::Running; };
    return static_cast<std::size_t>(std::count_if(_tweens.begin(), _tweens.end(), running) +
                                    std::count_if(_added.begin(), _added.end(), running));
}

void TweenManager::KillAll(bool complete) {
    // Copies: a completion callback may make new tweens.
    auto tweens = _tweens;
    // The copied pointers also keep each core alive during its callbacks. Tweens those callbacks
    // make are not in the copy and go on playing.
    tweens.insert(tweens.end(), _added.begin(), _added.end());
    for (const auto& core : tweens) {
        if (!core->Parent) Tween(core).Kill(complete);
    }
}

// Each factory except `CreateSequence` ends here. The list takes one share of the core and the
// returned handle the other.
template <class Core>
Tween TweenManager::Add(std::shared_ptr<Core> core) {
    (_updating ? _added : _tweens).push_back(core);
    return Tween(std::move(core));
}

Tween TweenManager::Move(Transform& transform, const Vector3& to, float seconds) {
    CheckSeconds(seconds);
    // Only the end value is fixed now; the start is read in `Begin`, once any delay has passed, so
    // movement before that is taken into account.
    auto core = std::make_shared<detail::ValueCore<Vector3, detail::WorldPosition>>(detail::WorldPosition{&transform},
                                                                                    to, seconds, _defaultEase);
    core->LinkTo(transform.Owner());
    return Add(std::move(core));
}

Tween TweenManager::MoveLocal(Transform& transform, const Vector3& to, float seconds) {
    CheckSeconds(seconds);
    auto core = std::make_shared<detail::ValueCore<Vector3, detail::LocalPosition>>(detail::LocalPosition{&transform},
                                                                                    to, seconds, _defaultEase);
    core->LinkTo(transform.Owner());
    return Add(std::move(core));
}

Tween TweenManager::Scale(Transform& transform, const Vector3& to, float seconds) {
    CheckSeconds(seconds);
    auto core = std::make_shared<detail::ValueCore<Vector3, detail::LocalScale>>(detail::LocalScale{&transform}, to,
                                                                                 seconds, _defaultEase);
    core->LinkTo(transform.Owner());
    return Add(std::move(core));
}

Tween TweenManager::Rotate(Transform& transform, const Quaternion& to, float seconds) {
    CheckSeconds(seconds);
    // The end is normalized because `Mix` hands it over unchanged at progress 1 and `slerp`
    // expects unit quaternions. `Begin` may still flip its sign to take the shorter way.
    auto core = std::make_shared<detail::ValueCore<Quaternion, detail::WorldRotation>>(
        detail::WorldRotation{&transform}, glm::normalize(to), seconds, _defaultEase);
    core->LinkTo(transform.Owner());
    return Add(std::move(core));
}

Tween TweenManager::RotateLocal(Transform& transform, const Quaternion& to, float seconds) {
    CheckSeconds(seconds);
    auto core = std::make_shared<detail::ValueCore<Quaternion, detail::LocalRotation>>(
        detail::LocalRotation{&transform}, glm::normalize(to), seconds, _defaultEase);
    core->LinkTo(transform.Owner());
    return Add(std::move(core));
}

Tween TweenManager::Shake(Transform& transform, float seconds, const Vector3& strength, float vibrato, float randomness,
                          bool snapping, bool fadeOut) {
    CheckSeconds(seconds);
    // NaN and zero fail the first test; infinity passes it and needs the second.
    if (!(vibrato > 0.0f) || std::isinf(vibrato)) {
        throw util::ArgumentException("A shake needs a positive number of shakes per second", "vibrato");
    }
    const detail::ShakeSettings settings{strength, vibrato, randomness, snapping, fadeOut};
    auto core = std::make_shared<detail::ShakeCore>(transform, seconds, settings);
    core->LinkTo(transform.Owner());
    return Add(std::move(core));
}

Tween TweenManager::AnchorMove(PropertyTarget& target, const Vector2& to, float seconds) {
    return AddProperty(target, "AnchoredPosition", to, seconds);
}

Tween TweenManager::ColorTo(PropertyTarget& target, const Color& to, float seconds) {
    return AddProperty(target, "Color", to, seconds);
}

Tween TweenManager::Fade(PropertyTarget& target, float to, float seconds) {
    return AddProperty(target, "Alpha", to, seconds);
}

Tween TweenManager::AddProperty(PropertyTarget& target, std::string name, const PropertyValue& to, float seconds) {
    CheckSeconds(seconds);
    const std::optional<PropertyValue> now = target.GetProperty(name);
    // Comparing the variant indices ensures that `std::get<T>(*now)` below finds the type it asks
    // for.
    if (!now || now->index() != to.index()) {
        throw util::ArgumentException("The target has no property '" + name + "' of the kind of the end value", "name");
    }
    // Turns the kind held at run time into a compile-time `T`, so each kind gets its own
    // `ValueCore`. The value read above serves only as the fallback; the start is read again in
    // `Begin`.
    return std::visit(
        [&](const auto& end) {
            using T = std::decay_t<decltype(end)>;
            using Access = detail::NamedProperty<T>;
            auto core = std::make_shared<detail::ValueCore<T, Access>>(Access{&target, name, std::get<T>(*now)}, end,
                                                                       seconds, _defaultEase);
            if (const Component* component = ComponentOf(target)) {
                core->LinkTo(component->Owner());
                // A component can be removed while its object lives on, so the link to the object
                // alone would not be enough.
                core->WatchComponent(*component);
            }
            return Add(std::move(core));
        },
        to);
}

Tween TweenManager::Value(std::function<float()> getter, std::function<void(float)> setter, float to, float seconds) {
    CheckSeconds(seconds);
    if (!getter) throw util::ArgumentNullException("getter");
    if (!setter) throw util::ArgumentNullException("setter");
    using Access = detail::Accessors<float>;
    return Add(std::make_shared<detail::ValueCore<float, Access>>(Access{std::move(getter), std::move(setter)}, to,
                                                                  seconds, _defaultEase));
}

Tween TweenManager::IntValue(std::function<int()> getter, std::function<void(int)> setter, int to, float seconds) {
    CheckSeconds(seconds);
    if (!getter) throw util::ArgumentNullException("getter");
    if (!setter) throw util::ArgumentNullException("setter");
    // Blends in double because float cannot hold every int: 16777217 would become 16777216.
    // Halfway from 0 to 3 the blend is 1.5, and the setter receives 2.
    return Add(std::make_shared<detail::ValueCore<double, detail::IntAccessors>>(
        detail::IntAccessors{std::move(getter), std::move(setter)}, static_cast<double>(to), seconds, _defaultEase));
}

Sequence TweenManager::CreateSequence() {
    // Queues the core itself because `Add` would return a `Tween`, not a `Sequence`.
    auto core = std::make_shared<detail::SequenceCore>();
    (_updating ? _added : _tweens).push_back(core);
    return Sequence(std::move(core));
}

}  // namespace engine::tween
