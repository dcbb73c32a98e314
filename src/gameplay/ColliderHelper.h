#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ContactListener.h"
#include "util/Event.h"

namespace gameplay {

/// Sits on a collider's object and republishes the engine's contact calls of that object as
/// events, so that another component (a track object, a runner's root) can hear them. `Owner`
/// names the object the collider belongs to, which is how a contact finds, for example, the
/// runner behind a collider on a child object.
///
/// A handler that raises is logged as an exception, naming the forwarder's object; the handlers
/// after it miss that one contact call, and the rest of the physics step goes on.
class ColliderHelper : public engine::Component, public engine::physics::ContactListener {
public:
    /// Raised when a body starts touching this collider.
    util::Event<const engine::physics::Collision&> OnCollisionEnterEvent;
    /// Raised when a body stops touching it.
    util::Event<const engine::physics::Collision&> OnCollisionExitEvent;
    /// Raised each physics step while a body touches it.
    util::Event<const engine::physics::Collision&> OnCollisionStayEvent;
    /// Raised when a collider enters this trigger.
    util::Event<engine::physics::Collider&> OnTriggerEnterEvent;
    /// Raised when a collider leaves this trigger.
    util::Event<engine::physics::Collider&> OnTriggerExitEvent;
    /// Raised each physics step while a collider is inside this trigger.
    util::Event<engine::physics::Collider&> OnTriggerStayEvent;

    /// The object this collider belongs to (set in the template or scene); null when unset.
    /// Hides `Component::Owner`: the forwarder's own object is `GetTransform().Owner()`.
    engine::GameObject* Owner() const { return _owner; }
    /// Sets the owner (for objects built by code).
    void SetOwner(engine::GameObject* owner) { _owner = owner; }

    /// The owner's component of type `T`, or null (also without an owner).
    template <class T>
    T* GetComponentFromOwner() const {
        return _owner ? _owner->GetComponent<T>() : nullptr;
    }

    /// Whether the forwarder has not been destroyed; subscribers keep it to unsubscribe safely.
    std::weak_ptr<const int> Lifetime() const { return _lifetime; }

    void OnTriggerEnter(engine::physics::Collider& other) override;
    void OnTriggerStay(engine::physics::Collider& other) override;
    void OnTriggerExit(engine::physics::Collider& other) override;
    void OnCollisionEnter(const engine::physics::Collision& collision) override;
    void OnCollisionStay(const engine::physics::Collision& collision) override;
    void OnCollisionExit(const engine::physics::Collision& collision) override;

    /// Scene-file fields: "_owner".
    static void Describe(engine::FieldList<ColliderHelper>& fields);

private:
    template <class... Args>
    void Raise(const util::Event<Args...>& event, const char* name, Args... args);

    engine::GameObject* _owner = nullptr;
    std::shared_ptr<const int> _lifetime = std::make_shared<const int>(0);
};

/// The runner component `T` behind `other`: the `ColliderHelper` on the other collider's object,
/// then its owner's `T`. Null when either is missing, so such a contact is ignored.
template <class T>
T* FindRunnerComponent(engine::physics::Collider& other) {
    const ColliderHelper* helper = other.GetTransform().Owner().GetComponent<ColliderHelper>();
    return helper ? helper->GetComponentFromOwner<T>() : nullptr;
}

/// Subscriptions of one component to the events of forwarders. `Clear` (and destruction)
/// unsubscribes from each forwarder that still exists, so the order in which a scene's objects
/// are destroyed does not matter.
class ContactSubscriptions {
public:
    ContactSubscriptions() = default;
    ContactSubscriptions(const ContactSubscriptions&) = delete;
    ContactSubscriptions& operator=(const ContactSubscriptions&) = delete;
    ~ContactSubscriptions() { Clear(); }

    /// Subscribes `handler` to `event` of `helper`.
    template <class... Args>
    void Add(const ColliderHelper& helper, util::Event<Args...>& event,
             std::type_identity_t<std::function<void(Args...)>> handler) {
        const auto id = event.Subscribe(std::move(handler));
        _subscriptions.push_back(
            {helper.Lifetime(), &helper.GetTransform().Owner(), [&event, id] { event.Unsubscribe(id); }});
    }

    /// Whether a forwarder subscribed to, and still alive, sits on `object` or on a collider
    /// that moves with `object`'s body: the engine reports that forwarder's contacts to
    /// `object`'s own listeners as well.
    bool HasHelperReportingTo(const engine::GameObject& object) const;

    /// Unsubscribes from every forwarder still alive.
    void Clear();

private:
    struct Subscription {
        std::weak_ptr<const int> Lifetime;
        const engine::GameObject* Object;
        std::function<void()> Unsubscribe;
    };
    std::vector<Subscription> _subscriptions;
};

/// A 2D collision as the engine's 2D physics would report it; that physics does not exist yet.
class Collision2d;
/// A 2D collider of the engine's 2D physics, which does not exist yet.
class Collider2d;

/// The counterpart of `ColliderHelper` for 2D physics: the same six events, for 2D collisions
/// and colliders, and `Owner`. Nothing in the game uses it; the 2D physics would call the
/// `On...2d` members.
class ColliderHelper2d : public engine::Component {
public:
    /// Raised when a 2D body starts touching this collider.
    util::Event<const Collision2d&> OnCollisionEnterEvent;
    /// Raised when a 2D body stops touching it.
    util::Event<const Collision2d&> OnCollisionExitEvent;
    /// Raised each physics step while a 2D body touches it.
    util::Event<const Collision2d&> OnCollisionStayEvent;
    /// Raised when a 2D collider enters this trigger.
    util::Event<Collider2d&> OnTriggerEnterEvent;
    /// Raised when a 2D collider leaves this trigger.
    util::Event<Collider2d&> OnTriggerExitEvent;
    /// Raised each physics step while a 2D collider is inside this trigger.
    util::Event<Collider2d&> OnTriggerStayEvent;

    /// The object this collider belongs to; null when unset.
    engine::GameObject* Owner() const { return _owner; }
    /// The owner's component of type `T`, or null.
    template <class T>
    T* GetComponentFromOwner() const {
        return _owner ? _owner->GetComponent<T>() : nullptr;
    }

    void OnTriggerEnter2d(Collider2d& other) { OnTriggerEnterEvent.Invoke(other); }
    void OnTriggerStay2d(Collider2d& other) { OnTriggerStayEvent.Invoke(other); }
    void OnTriggerExit2d(Collider2d& other) { OnTriggerExitEvent.Invoke(other); }
    void OnCollisionEnter2d(const Collision2d& collision) { OnCollisionEnterEvent.Invoke(collision); }
    void OnCollisionStay2d(const Collision2d& collision) { OnCollisionStayEvent.Invoke(collision); }
    void OnCollisionExit2d(const Collision2d& collision) { OnCollisionExitEvent.Invoke(collision); }

    /// Scene-file fields: "_owner".
    static void Describe(engine::FieldList<ColliderHelper2d>& fields);

private:
    engine::GameObject* _owner = nullptr;
};

}  // namespace gameplay
