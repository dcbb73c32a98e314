/*
 * Passes the engine's contact calls on to event subscribers and keeps the bookkeeping for those
 * subscriptions. Every forwarded call goes through one guarded raise, so a throwing handler cannot
 * break out into the physics step. Subscriptions watch each forwarder's lifetime token, since the
 * forwarder may be destroyed before its subscriber.
 */
#include "gameplay/ColliderHelper.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/ConsoleLog.h"
#include "engine/core/FieldCodec.h"
#include "engine/physics/RigidBody.h"

namespace gameplay {

using engine::physics::Collider;
using engine::physics::Collision;

// Callers spell out the argument types: deduction from the argument would drop the reference and
// clash with the event's type.
template <class... Args>
void ColliderHelper::Raise(const util::Event<Args...>& event, const char* name, Args... args) {
    if (event.Count() == 0) return;
    try {
        event.Invoke(args...);
    } catch (...) {
        engine::ConsoleLog::Exception(std::current_exception(),
                                      std::string(name) + " of the collider on '" + GetTransform().Path() + "'");
    }
}

void ColliderHelper::OnTriggerEnter(Collider& other) { Raise<Collider&>(OnTriggerEnterEvent, "OnTriggerEnter", other); }
void ColliderHelper::OnTriggerStay(Collider& other) { Raise<Collider&>(OnTriggerStayEvent, "OnTriggerStay", other); }
void ColliderHelper::OnTriggerExit(Collider& other) { Raise<Collider&>(OnTriggerExitEvent, "OnTriggerExit", other); }
void ColliderHelper::OnCollisionEnter(const Collision& collision) {
    Raise<const Collision&>(OnCollisionEnterEvent, "OnCollisionEnter", collision);
}
void ColliderHelper::OnCollisionStay(const Collision& collision) {
    Raise<const Collision&>(OnCollisionStayEvent, "OnCollisionStay", collision);
}
void ColliderHelper::OnCollisionExit(const Collision& collision) {
    Raise<const Collision&>(OnCollisionExitEvent, "OnCollisionExit", collision);
}

void ColliderHelper::Describe(engine::FieldList<ColliderHelper>& fields) {
    fields.Field("_owner", &ColliderHelper::_owner);
}

void ColliderHelper2d::Describe(engine::FieldList<ColliderHelper2d>& fields) {
    fields.Field("_owner", &ColliderHelper2d::_owner);
}

bool ContactSubscriptions::HasHelperReportingTo(const engine::GameObject& object) const {
    return std::any_of(_subscriptions.begin(), _subscriptions.end(), [&](const Subscription& subscription) {
        // Tested before the stored object pointer is used, as that pointer may dangle once the
        // forwarder is gone.
        if (subscription.Lifetime.expired()) return false;
        if (subscription.Object == &object) return true;
        // Covers child colliders: for a forwarder on a child whose collider is attached to the
        // root's body, asking about the root gives true.
        for (const Collider* collider : subscription.Object->GetComponents<Collider>()) {
            const engine::physics::RigidBody* body = collider->AttachedRigidBody();
            if (body && &body->GetTransform().Owner() == &object) return true;
        }
        return false;
    });
}

void ContactSubscriptions::Clear() {
    for (const Subscription& subscription : _subscriptions) {
        // The stored callback refers to an event inside the forwarder, so calling it after the
        // forwarder's destruction would touch freed memory.
        if (!subscription.Lifetime.expired()) subscription.Unsubscribe();
    }
    // Emptying the list makes a repeated call harmless, including the one from the destructor.
    _subscriptions.clear();
}

}  // namespace gameplay
