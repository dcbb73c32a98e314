#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactListener.h"
#include "engine/physics/RigidBody.h"
#include "util/Errors.h"

namespace engine::physics {

namespace {

btVector3 ToBullet(const Vector3& v) { return {v.x, v.y, v.z}; }
Vector3 FromBullet(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBullet(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
Quaternion FromBullet(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }

std::vector<PhysicsWorld*>& LivingWorlds() {
    static std::vector<PhysicsWorld*> worlds;
    return worlds;
}

enum class Phase { Enter, Stay, Exit };

/// A parented dynamic body moves at its parent's velocity for parent moves up to this far per
/// step; a longer jump only puts it at its new place.
constexpr float MaxCarriedPerStep = 1.0f;

/// Turns a body of no mass into a kinematic one that never sleeps.
void MakeKinematic(btRigidBody& body) {
    body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                           btCollisionObject::CF_KINEMATIC_OBJECT);
    body.forceActivationState(DISABLE_DEACTIVATION);
}

/// Where a compound's child collider sits in the space of the entry's object (unscaled: scales
/// are applied to the child shapes), and how its shape is scaled.
struct ChildPlacement {
    Vector3 offset{0.0f};
    Quaternion rotation = IdentityRotation();
    Vector3 scale{1.0f};
    friend bool operator==(const ChildPlacement&, const ChildPlacement&) = default;
};

/// The Bullet body of the solid colliders or of the triggers of an object and of its
/// descendants that have no body of their own nearer (see `KeyObject`).
struct Entry {
    GameObject* object = nullptr;  ///< the object the Bullet body follows (owner of the rigid body, if any)
    bool trigger = false;
    RigidBody* body = nullptr;  ///< the rigid body this entry moves as; null for static ones
    std::vector<Collider*> colliders;
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<ChildPlacement> layout;  ///< of the compound's children, as last applied
    bool foreign = false;                ///< some colliders are on descendants of `object`
    /// For each collider the ancestors of its object when last checked, nearest first (compared,
    /// never followed: a change of parents is when a collider may belong to another body).
    std::vector<std::vector<const Transform*>> ancestry;
    std::unique_ptr<btRigidBody> bullet;
    Vector3 position{0.0f};  ///< the transform's world placement when last synced
    Quaternion rotation = IdentityRotation();
    Vector3 scale{1.0f};
    /// Where the Bullet body of a lone collider sits in the object's (unscaled) space.
    Vector3 offset{0.0f};
    Quaternion offsetRotation = IdentityRotation();  ///< how a lone collider is turned within the object
    Vector3 carry{0.0f};                 ///< the velocity a moving parent lends a dynamic body for the current step
    const Transform* carrier = nullptr;  ///< the parent when last synced, to notice a new one

    bool Dynamic() const { return body && !body->IsKinematic(); }
    bool Kinematic() const { return body && body->IsKinematic(); }

    btCollisionShape& Shape() const { return compound ? *compound : *shapes.front(); }

    /// Where the Bullet body is for the object at `position` and `rotation`.
    btTransform BodyPlacement(const Vector3& position, const Quaternion& rotation) const {
        const Quaternion turned = offsetRotation == IdentityRotation() ? rotation : rotation * offsetRotation;
        return btTransform(ToBullet(turned), ToBullet(position + rotation * offset));
    }
    /// Where the object is for the Bullet body at `placement`.
    Vector3 ObjectPosition(const btTransform& placement) const {
        return FromBullet(placement.getOrigin()) - ObjectRotation(placement) * offset;
    }
    /// How the object is turned for the Bullet body at `placement`.
    Quaternion ObjectRotation(const btTransform& placement) const {
        const Quaternion turned = FromBullet(placement.getRotation());
        return offsetRotation == IdentityRotation() ? turned : glm::normalize(turned * glm::inverse(offsetRotation));
    }

    /// Whether the ancestors of collider `index`'s object are those last seen; if not, records them.
    bool SameAncestry(std::size_t index) {
        std::vector<const Transform*>& seen = ancestry[index];
        std::size_t depth = 0;
        const Transform* t = colliders[index]->Owner().GetTransform().Parent();
        for (; t && depth < seen.size() && seen[depth] == t; t = t->Parent()) ++depth;
        if (!t && depth == seen.size()) return true;
        seen.clear();
        for (t = colliders[index]->Owner().GetTransform().Parent(); t; t = t->Parent()) seen.push_back(t);
        return false;
    }

    bool Contains(const Collider* collider) const {
        return std::find(colliders.begin(), colliders.end(), collider) != colliders.end();
    }

    Collider* ColliderAt(int childIndex) const {
        if (compound && childIndex >= 0 && childIndex < compound->getNumChildShapes()) {
            return static_cast<Collider*>(compound->getChildShape(childIndex)->getUserPointer());
        }
        return colliders.front();
    }
};

/// Where `collider` sits in the body of `entry` now: offset by its centre and placed by the
/// local transforms from its object up to the entry's object, then scaled with that object. It
/// is worked out from local placements only, so it stays exactly the same while the body moves.
ChildPlacement PlacementIn(const Entry& entry, const Collider& collider) {
    const Transform& base = entry.object->GetTransform();
    Vector3 offset = collider.Center();
    Quaternion rotation = IdentityRotation();
    Vector3 scale(1.0f);
    for (const Transform* t = &collider.Owner().GetTransform(); t && t != &base; t = t->Parent()) {
        offset = t->LocalPosition() + t->LocalRotation() * (t->LocalScale() * offset);
        rotation = t->LocalRotation() * rotation;
        scale = t->LocalScale() * scale;
    }
    const Vector3 baseScale = base.LossyScale();
    return {baseScale * offset, rotation, baseScale * scale};
}

/// Two touching colliders, `first` the one that joined first; normals point toward `first`.
struct Pair {
    Collider* first = nullptr;
    Collider* second = nullptr;
    bool trigger = false;
    std::vector<ContactPoint> contacts;
};

using PairKey = std::pair<std::uint64_t, std::uint64_t>;

/// The same contacts as seen from the other collider.
std::vector<ContactPoint> Flipped(const std::vector<ContactPoint>& contacts) {
    std::vector<ContactPoint> flipped;
    flipped.reserve(contacts.size());
    for (const ContactPoint& contact : contacts) {
        flipped.push_back({contact.Point + contact.Normal * contact.Separation, -contact.Normal, contact.Separation});
    }
    return flipped;
}

/// Calls the enabled listeners on `object` about a contact with `other`, while `alive` holds
/// (a listener may end the contact or destroy either side).
template <class Alive>
void CallListeners(GameObject& object, Collider& other, Phase phase, bool trigger, const Collision& collision,
                   const Alive& alive) {
    if (object.IsDestroyed()) return;
    for (ContactListener* listener : object.GetComponents<ContactListener>()) {
        if (!alive() || object.IsDestroyed()) return;
        const auto* component = dynamic_cast<const Component*>(listener);
        if (!component || !component->IsActiveAndEnabled()) continue;
        if (trigger) {
            if (phase == Phase::Enter) listener->OnTriggerEnter(other);
            if (phase == Phase::Stay) listener->OnTriggerStay(other);
            if (phase == Phase::Exit) listener->OnTriggerExit(other);
        } else {
            if (phase == Phase::Enter) listener->OnCollisionEnter(collision);
            if (phase == Phase::Stay) listener->OnCollisionStay(collision);
            if (phase == Phase::Exit) listener->OnCollisionExit(collision);
        }
    }
}

}  // namespace

/// Keeps apart, in the broadphase, the Bullet bodies of two rigid bodies of one pass-through group;
/// every other pair is filtered as Bullet does by default.
struct PassThroughFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        if (!(proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) ||
            !(proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask)) {
            return false;
        }
        const RigidBody* first = BodyOf(proxy0);
        const RigidBody* second = BodyOf(proxy1);
        return !(first && second && first->PassThroughGroup() != 0 &&
                 first->PassThroughGroup() == second->PassThroughGroup());
    }

    static const RigidBody* BodyOf(const btBroadphaseProxy* proxy) {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const auto* entry = object ? static_cast<const Entry*>(object->getUserPointer()) : nullptr;
        return entry ? entry->body : nullptr;
    }
};

struct PhysicsWorld::Impl {
    PassThroughFilter filter;  ///< first, so it outlives the world that calls it
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    std::vector<std::unique_ptr<Entry>> entries;             ///< in the order they were made, for repeatable steps
    std::unordered_map<std::uint64_t, Collider*> colliders;  ///< the joined ones, by serial
    std::vector<RigidBody*> bodies;
    std::unordered_map<const GameObject*, RigidBody*> bodyOf;  ///< the joined body of each object that has one
    std::map<PairKey, Pair> pairs;
    std::uint64_t lastSerial = 0;
    /// The sides (0: the pair's first collider, 1: its second) whose enter of this step is still
    /// to come: a contact that ends before a side heard its enter ends without an exit there.
    std::set<std::pair<PairKey, int>> pendingEnters;
    /// Colliders leaving the world whose contacts' exits are being delivered.
    std::vector<std::pair<const Collider*, std::uint64_t>> leaving;

    Impl() {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        world.setForceUpdateAllAabbs(false);  // static bodies update theirs when they move
        world.getPairCache()->setOverlapFilterCallback(&filter);
    }

    ~Impl() {
        for (const auto& entry : entries) world.removeRigidBody(entry->bullet.get());
    }

    /// The object whose Bullet body `collider` is part of: the nearest of its object and that
    /// object's ancestors with a joined rigid body, else its own object (a static collider).
    GameObject* KeyObject(const Collider& collider) const {
        for (const Transform* t = &collider.Owner().GetTransform(); t; t = t->Parent()) {
            if (bodyOf.contains(&t->Owner())) return &t->Owner();
        }
        return &collider.Owner();
    }

    /// Whether the collider that joined as `serial` is still there (or is leaving right now).
    bool Alive(const Collider* collider, std::uint64_t serial) const {
        const auto found = colliders.find(serial);
        if (found != colliders.end()) return found->second == collider;
        return std::find(leaving.begin(), leaving.end(), std::pair{collider, serial}) != leaving.end();
    }

    /// Tells `self` (joined as `selfSerial`) about its contact with `other`: first the listeners
    /// on its own object, then those on the object of the body it is part of, if that is another.
    void Deliver(Collider& self, std::uint64_t selfSerial, Collider& other, std::uint64_t otherSerial, Phase phase,
                 bool trigger, std::vector<ContactPoint> contacts) {
        const auto alive = [&] { return Alive(&self, selfSerial) && Alive(&other, otherSerial); };
        if (!alive()) return;
        const Collision collision(other, std::move(contacts));
        GameObject& owner = self.Owner();
        CallListeners(owner, other, phase, trigger, collision, alive);
        if (!alive()) return;
        GameObject* bodyObject = KeyObject(self);
        if (bodyObject == &owner) return;
        // Still the body's, so the object is still there: destroying it would take `self` along.
        const auto stillPart = [&] { return alive() && KeyObject(self) == bodyObject; };
        CallListeners(*bodyObject, other, phase, trigger, collision, stillPart);
    }

    /// Takes an entry's Bullet body out of the world, keeping the velocity of a dynamic one.
    void Retire(Entry& entry) {
        if (entry.Dynamic()) entry.body->_velocity = FromBullet(entry.bullet->getLinearVelocity());
        if (entry.body) entry.body->_body = nullptr;
        world.removeRigidBody(entry.bullet.get());
    }

    /// Places the compound's children where their colliders are now; true when any moved.
    /// A lone collider's body moves with its collider: the caller puts it at its new place.
    bool Relayout(Entry& entry) {
        if (!entry.compound) {
            const ChildPlacement placement = PlacementIn(entry, *entry.colliders.front());
            if (placement == entry.layout.front()) return false;
            btCollisionShape& shape = *entry.shapes.front();
            if (placement.scale != entry.layout.front().scale) shape.setLocalScaling(ToBullet(placement.scale));
            entry.offset = placement.offset;
            entry.offsetRotation = placement.rotation;
            entry.layout.front() = placement;
            if (entry.Dynamic()) {
                btVector3 inertia(0.0f, 0.0f, 0.0f);
                shape.calculateLocalInertia(entry.body->Mass(), inertia);
                entry.bullet->setMassProps(entry.body->Mass(), inertia);
                entry.bullet->updateInertiaTensor();
            }
            return true;
        }
        bool changed = false;
        for (std::size_t i = 0; i < entry.colliders.size(); ++i) {
            const ChildPlacement placement = PlacementIn(entry, *entry.colliders[i]);
            if (placement == entry.layout[i]) continue;
            const int index = static_cast<int>(i);
            if (placement.scale != entry.layout[i].scale) {
                entry.compound->getChildShape(index)->setLocalScaling(ToBullet(placement.scale));
            }
            entry.compound->updateChildTransform(
                index, btTransform(ToBullet(placement.rotation), ToBullet(placement.offset)), false);
            entry.layout[i] = placement;
            changed = true;
        }
        if (!changed) return false;
        entry.compound->recalculateLocalAabb();
        btRigidBody& bullet = *entry.bullet;
        if (entry.Dynamic()) {
            btVector3 inertia(0.0f, 0.0f, 0.0f);
            entry.compound->calculateLocalInertia(entry.body->Mass(), inertia);
            bullet.setMassProps(entry.body->Mass(), inertia);
            bullet.updateInertiaTensor();
        }
        world.updateSingleAabb(&bullet);
        return true;
    }

    void Sync(Entry& entry, float dt) {
        Transform& transform = entry.object->GetTransform();
        Vector3 position = transform.Position();
        const Quaternion rotation = transform.Rotation();
        btRigidBody& bullet = *entry.bullet;
        // A child collider may have moved within the body.
        const bool relaid = entry.foreign && Relayout(entry) && !entry.compound;
        if (entry.Dynamic()) {
            RigidBody& body = *entry.body;
            const Transform* parent = transform.Parent();
            const bool reparented = parent != entry.carrier;  // identity only: the old one may be gone
            entry.carrier = parent;
            Vector3 carry(0.0f);
            const bool moved = position != entry.position || rotation != entry.rotation;  // by code or a parent
            if (moved || relaid) {
                const btTransform placement = entry.BodyPlacement(position, rotation);
                bullet.setWorldTransform(placement);
                bullet.setInterpolationWorldTransform(placement);
            }
            if (moved) {
                // A body carried by a moving parent also moves at the parent's velocity during the
                // step, so it rests on what carries it (which Bullet sees moving at that velocity)
                // instead of being pushed; `WriteBack` takes the carried part back out.
                const Vector3 carried = position - entry.position;
                if (parent && !body._jumped && glm::length(carried) <= MaxCarriedPerStep) carry = carried / dt;
            }
            if (reparented && carry != Vector3(0.0f)) {
                // Newly under a moving parent: the part of the body's velocity it already shares
                // with the parent (the push of a rising platform, say) is the parent's now.
                const float speed = glm::length(carry);
                const Vector3 along = carry / speed;
                const Vector3 own = FromBullet(bullet.getLinearVelocity());
                bullet.setLinearVelocity(ToBullet(own - along * std::clamp(glm::dot(own, along), 0.0f, speed)));
            }
            if (body._moveTarget || body._moved) {
                // A move replaces the velocity for one step, keeping only the fall; once the
                // moves end, the fall is all that stays.
                Vector3 velocity = body._moveTarget ? (*body._moveTarget - position) / dt : Vector3(0.0f);
                const Vector3 gravity = FromBullet(bullet.getGravity());
                if (body.UseGravity() && glm::length(gravity) > 0.0f) {
                    const Vector3 down = glm::normalize(gravity);
                    const float falling = glm::dot(FromBullet(bullet.getLinearVelocity()), down);
                    if (falling > 0.0f) velocity += down * falling;
                }
                bullet.setLinearVelocity(ToBullet(velocity));
                body._moved = body._moveTarget.has_value();
            }
            if (carry != Vector3(0.0f)) bullet.setLinearVelocity(bullet.getLinearVelocity() + ToBullet(carry));
            entry.carry = carry;
            return;
        }
        if (entry.Kinematic() && entry.body->_moveTarget) position = *entry.body->_moveTarget;
        const Vector3 scale = transform.LossyScale();
        const bool jumped = entry.Kinematic() && entry.body->_jumped;
        if (jumped) {  // no velocity: Bullet sees it start the step where it ends it
            const btTransform placement = entry.BodyPlacement(position, rotation);
            bullet.setWorldTransform(placement);
            bullet.setInterpolationWorldTransform(placement);
            entry.position = position;
            entry.rotation = rotation;
        }
        if (entry.Kinematic()) entry.body->_velocity = (position - entry.position) / dt;
        if (position == entry.position && rotation == entry.rotation && scale == entry.scale && !relaid) return;
        if (scale != entry.scale) {
            entry.scale = scale;
            if (!entry.foreign) Relayout(entry);
        }
        if (!bullet.isKinematicObject()) {
            // A static collider that moves becomes kinematic, so what it touches sees its velocity.
            world.removeRigidBody(&bullet);
            MakeKinematic(bullet);
            world.addRigidBody(&bullet);
        }
        // Bullet takes the velocity of a kinematic body from its last and its new placement.
        bullet.setWorldTransform(entry.BodyPlacement(position, rotation));
        entry.position = position;
        entry.rotation = rotation;
    }

    void WriteBack(Entry& entry, float dt) {
        Transform& transform = entry.object->GetTransform();
        if (entry.Dynamic()) {
            if (entry.carry != Vector3(0.0f)) {  // the body's own velocity and motion stay its own
                btRigidBody& bullet = *entry.bullet;
                bullet.setLinearVelocity(bullet.getLinearVelocity() - ToBullet(entry.carry));
                btTransform placement = bullet.getWorldTransform();
                placement.setOrigin(placement.getOrigin() - ToBullet(entry.carry * dt));
                bullet.setWorldTransform(placement);
                bullet.setInterpolationWorldTransform(placement);
                entry.carry = Vector3(0.0f);
            }
            const btTransform& placement = entry.bullet->getWorldTransform();
            transform.SetPositionAndRotation(entry.ObjectPosition(placement), entry.ObjectRotation(placement));
        } else if (entry.Kinematic() && entry.body->_moveTarget) {
            transform.SetPosition(*entry.body->_moveTarget);
        } else {
            return;
        }
        entry.position = transform.Position();
        entry.rotation = transform.Rotation();
    }

    /// The pairs that touched during the step. Bullet found the contact points before it solved
    /// and moved the bodies, so a point counts when its surfaces were within `ContactOffset`
    /// then (the solver pushed them apart) or are now, measured again where the bodies ended:
    /// a body that follows a platform moving away from it stays in touch.
    std::map<PairKey, Pair> TouchingPairs() {
        std::map<PairKey, Pair> touching;
        const int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
            const auto* entry0 = static_cast<const Entry*>(manifold.getBody0()->getUserPointer());
            const auto* entry1 = static_cast<const Entry*>(manifold.getBody1()->getUserPointer());
            if (!entry0 || !entry1) continue;
            const btTransform& placement0 = manifold.getBody0()->getWorldTransform();
            const btTransform& placement1 = manifold.getBody1()->getWorldTransform();
            for (int j = 0; j < manifold.getNumContacts(); ++j) {
                const btManifoldPoint& point = manifold.getContactPoint(j);
                const btVector3 on0 = placement0(point.m_localPointA);
                const btVector3 on1 = placement1(point.m_localPointB);
                const float distance = (on0 - on1).dot(point.m_normalWorldOnB);
                if (distance >= ContactOffset && point.getDistance() >= ContactOffset) continue;
                Collider* collider0 = entry0->ColliderAt(point.m_index0);
                Collider* collider1 = entry1->ColliderAt(point.m_index1);
                // Seen from collider 0: the point on collider 1, the normal toward collider 0.
                ContactPoint contact{FromBullet(on1), FromBullet(point.m_normalWorldOnB), distance};
                const bool swapped = collider0->_serial > collider1->_serial;
                if (swapped) {
                    std::swap(collider0, collider1);
                    contact = Flipped({contact}).front();
                }
                Pair& pair = touching[{collider0->_serial, collider1->_serial}];
                pair.first = collider0;
                pair.second = collider1;
                pair.trigger = collider0->IsTrigger() || collider1->IsTrigger();
                pair.contacts.push_back(contact);
            }
        }
        return touching;
    }
};

PhysicsWorld::PhysicsWorld(Engine& engine) : _engine(engine), _impl(std::make_unique<Impl>()) {
    LivingWorlds().push_back(this);
}

PhysicsWorld::~PhysicsWorld() {
    std::erase(LivingWorlds(), this);
    for (const auto& [serial, collider] : _impl->colliders) collider->_physics = nullptr;
    for (RigidBody* body : _impl->bodies) {
        body->_physics = nullptr;
        body->_body = nullptr;
    }
}

PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
    for (PhysicsWorld* world : LivingWorlds()) {
        if (&world->_engine == &engine) return *world;
    }
    // The hook owns the world, so the world goes when the engine destroys its hooks.
    std::shared_ptr<PhysicsWorld> world(new PhysicsWorld(engine));
    engine.PhysicsHook().Add([world] { world->Step(); });
    return *world;
}

PhysicsWorld& PhysicsWorld::For(World& world) {
    for (PhysicsWorld* physics : LivingWorlds()) {
        if (&physics->_engine.GetWorld() == &world) return *physics;
    }
    Engine* current = Engine::Current();
    if (current && &current->GetWorld() == &world) return Of(*current);
    throw util::InvalidOperationException(
        "Colliders and rigid bodies need a physics world, but no living engine runs this world");
}

Vector3 PhysicsWorld::Gravity() const { return FromBullet(_impl->world.getGravity()); }

void PhysicsWorld::SetGravity(const Vector3& gravity) { _impl->world.setGravity(ToBullet(gravity)); }

std::size_t PhysicsWorld::BodyCount() const { return _impl->entries.size(); }

void PhysicsWorld::Step() {
    Impl& impl = *_impl;
    const float dt = _engine.FixedDeltaTime();
    // A collider whose object was moved under another body, or out from under its own, joins
    // the body it belongs to now.
    std::vector<Collider*> strays;
    for (const auto& entry : impl.entries) {
        for (std::size_t i = 0; i < entry->colliders.size(); ++i) {
            if (entry->SameAncestry(i)) continue;
            Collider* collider = entry->colliders[i];
            if (impl.KeyObject(*collider) != entry->object) strays.push_back(collider);
        }
    }
    if (!strays.empty()) Regroup(strays, nullptr);
    for (const auto& entry : impl.entries) impl.Sync(*entry, dt);
    for (RigidBody* body : impl.bodies) body->_jumped = false;
    impl.world.stepSimulation(dt, 0);  // no sub-steps: exactly one Bullet step of `dt`
    ++_steps;
    for (const auto& entry : impl.entries) impl.WriteBack(*entry, dt);
    for (RigidBody* body : impl.bodies) body->_moveTarget.reset();

    // Contacts: enter or stay for the pairs touching now, exit for those that were and are not.
    std::map<PairKey, Pair> previous = std::exchange(impl.pairs, impl.TouchingPairs());
    struct Event {
        PairKey key;
        Pair pair;
        Phase phase;
    };
    std::vector<Event> events;
    for (const auto& [key, pair] : impl.pairs) {
        events.push_back({key, pair, previous.contains(key) ? Phase::Stay : Phase::Enter});
    }
    for (auto& [key, pair] : previous) {
        if (!impl.pairs.contains(key))
            events.push_back({key, Pair{pair.first, pair.second, pair.trigger, {}}, Phase::Exit});
    }
    // A listener may disable or destroy colliders (their contacts end at once): `Deliver` skips
    // the pairs whose colliders left meanwhile.
    for (const Event& event : events) {
        if (event.phase == Phase::Enter) impl.pendingEnters.insert({{event.key, 0}, {event.key, 1}});
    }
    for (Event& event : events) {
        Pair& pair = event.pair;
        const auto [first, second] = event.key;
        impl.pendingEnters.erase({event.key, 0});
        impl.Deliver(*pair.first, first, *pair.second, second, event.phase, pair.trigger, pair.contacts);
        impl.pendingEnters.erase({event.key, 1});
        impl.Deliver(*pair.second, second, *pair.first, first, event.phase, pair.trigger, Flipped(pair.contacts));
    }
    impl.pendingEnters.clear();
}

void PhysicsWorld::AddCollider(Collider& collider) {
    collider._physics = this;
    collider._serial = ++_impl->lastSerial;
    _impl->colliders.emplace(collider._serial, &collider);
    Regroup({&collider}, nullptr);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    Impl& impl = *_impl;
    const std::uint64_t serial = collider._serial;
    collider._physics = nullptr;
    impl.colliders.erase(serial);
    std::vector<std::pair<PairKey, Pair>> ended;
    for (auto it = impl.pairs.begin(); it != impl.pairs.end();) {
        if (it->first.first == serial || it->first.second == serial) {
            ended.emplace_back(it->first, std::move(it->second));
            it = impl.pairs.erase(it);
        } else {
            ++it;
        }
    }
    Regroup({&collider}, nullptr);
    impl.leaving.emplace_back(&collider, serial);
    for (const auto& [key, pair] : ended) {
        const int side = key.first == serial ? 0 : 1;
        Collider& other = side == 0 ? *pair.second : *pair.first;
        const std::uint64_t otherSerial = side == 0 ? key.second : key.first;
        if (!impl.pendingEnters.contains({key, 1 - side})) {
            impl.Deliver(other, otherSerial, collider, serial, Phase::Exit, pair.trigger, {});
        }
        if (!impl.pendingEnters.contains({key, side})) {
            impl.Deliver(collider, serial, other, otherSerial, Phase::Exit, pair.trigger, {});
        }
    }
    std::erase(impl.leaving, std::pair<const Collider*, std::uint64_t>{&collider, serial});
}

std::vector<Collider*> PhysicsWorld::CollidersUnder(GameObject& object) const {
    std::vector<Collider*> found;
    const Transform& top = object.GetTransform();
    for (const auto& [serial, collider] : _impl->colliders) {
        if (collider->Owner().GetTransform().IsChildOf(top)) found.push_back(collider);
    }
    return found;
}

void PhysicsWorld::AddBody(RigidBody& body) {
    body._physics = this;
    _impl->bodies.push_back(&body);
    BodiesChanged(body.Owner());
}

void PhysicsWorld::RemoveBody(RigidBody& body) {
    body._physics = nullptr;
    std::erase(_impl->bodies, &body);
    BodiesChanged(body.Owner());
    body._body = nullptr;
}

void PhysicsWorld::BodiesChanged(GameObject& object) {
    RigidBody* joined = nullptr;
    for (RigidBody* candidate : object.GetComponents<RigidBody>()) {
        if (candidate->_physics == this) {
            joined = candidate;
            break;
        }
    }
    if (joined) {
        _impl->bodyOf[&object] = joined;
    } else {
        _impl->bodyOf.erase(&object);
    }
    Regroup(CollidersUnder(object), &object);  // the object's colliders and its descendants' may change body
}

void PhysicsWorld::Rebuild(GameObject& object) { Regroup({}, &object); }

void PhysicsWorld::Rebuild(Collider& collider) { Regroup({&collider}, nullptr); }

void PhysicsWorld::Regroup(const std::vector<Collider*>& affected, GameObject* forced) {
    Impl& impl = *_impl;
    using Key = std::pair<GameObject*, bool>;
    // The colliders to group again: the affected ones that are still here, and every other
    // collider of the bodies they leave or join.
    std::vector<Collider*> pool;
    for (Collider* collider : affected) {
        if (collider->_physics == this) pool.push_back(collider);
    }
    std::vector<Key> keys;
    if (forced) keys = {{forced, false}, {forced, true}};
    std::size_t keyed = 0;
    for (bool removed = true; removed;) {
        for (; keyed < pool.size(); ++keyed) {
            const Key key{impl.KeyObject(*pool[keyed]), pool[keyed]->IsTrigger()};
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
        }
        removed = false;
        std::erase_if(impl.entries, [&](const std::unique_ptr<Entry>& entry) {
            const bool hit = std::find(keys.begin(), keys.end(), Key{entry->object, entry->trigger}) != keys.end() ||
                             std::any_of(affected.begin(), affected.end(),
                                         [&](const Collider* collider) { return entry->Contains(collider); });
            if (!hit) return false;
            for (Collider* collider : entry->colliders) {
                if (collider->_physics == this && std::find(pool.begin(), pool.end(), collider) == pool.end()) {
                    pool.push_back(collider);
                }
            }
            impl.Retire(*entry);
            removed = true;
            return true;
        });
    }

    std::sort(pool.begin(), pool.end(), [](const Collider* a, const Collider* b) { return a->_serial < b->_serial; });
    std::vector<std::pair<Key, std::vector<Collider*>>> groups;
    for (Collider* collider : pool) {
        const Key key{impl.KeyObject(*collider), collider->IsTrigger()};
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == key; });
        if (group == groups.end()) group = groups.insert(groups.end(), {key, {}});
        group->second.push_back(collider);
    }
    for (auto& [key, colliders] : groups) {
        // Only a dynamic body needs its colliders as one compound shape. What does not move by
        // physics has a Bullet body for each collider: Bullet keeps the contacts of plain shapes
        // apart by up to its breaking threshold, but drops a compound child's as soon as the two
        // boxes around the shapes part, so a body resting on a compound platform moving away from
        // it would lose the platform and find it again every few steps.
        const auto body = impl.bodyOf.find(key.first);
        const bool dynamic = !key.second && body != impl.bodyOf.end() && !body->second->IsKinematic();
        if (dynamic || colliders.size() == 1) {
            MakeEntry(*key.first, std::move(colliders), key.second);
        } else {
            for (Collider* collider : colliders) MakeEntry(*key.first, {collider}, key.second);
        }
    }
}

void PhysicsWorld::MakeEntry(GameObject& object, std::vector<Collider*> colliders, bool trigger) {
    Impl& impl = *_impl;
    RigidBody* body = nullptr;
    if (const auto found = impl.bodyOf.find(&object); found != impl.bodyOf.end() && !trigger) body = found->second;
    Transform& transform = object.GetTransform();
    auto entry = std::make_unique<Entry>();
    entry->object = &object;
    entry->trigger = trigger;
    entry->body = body;  // triggers on a body's object follow its transform
    entry->colliders = std::move(colliders);
    entry->position = transform.Position();
    entry->rotation = transform.Rotation();
    entry->scale = transform.LossyScale();
    entry->carrier = transform.Parent();
    entry->ancestry.resize(entry->colliders.size());
    for (std::size_t i = 0; i < entry->colliders.size(); ++i) entry->SameAncestry(i);
    entry->foreign = std::any_of(entry->colliders.begin(), entry->colliders.end(),
                                 [&](const Collider* collider) { return &collider->Owner() != &object; });
    if (entry->colliders.size() == 1) {
        // A lone collider needs no compound (whose child contacts Bullet drops as soon as the
        // boxes around the two shapes part): its body sits at the collider, on the object or
        // on a descendant, turned as the collider is.
        const ChildPlacement placement = PlacementIn(*entry, *entry->colliders.front());
        entry->offset = placement.offset;
        entry->offsetRotation = placement.rotation;
        entry->shapes.push_back(entry->colliders.front()->CreateShape());
        entry->shapes.back()->setLocalScaling(ToBullet(placement.scale));
        entry->layout.push_back(placement);
    } else {
        // Children on descendants sit where their transforms put them relative to the object.
        entry->compound = std::make_unique<btCompoundShape>(true, static_cast<int>(entry->colliders.size()));
        for (Collider* collider : entry->colliders) {
            const ChildPlacement placement = PlacementIn(*entry, *collider);
            entry->shapes.push_back(collider->CreateShape());
            btCollisionShape& child = *entry->shapes.back();
            child.setUserPointer(collider);
            child.setLocalScaling(ToBullet(placement.scale));
            entry->compound->addChildShape(btTransform(ToBullet(placement.rotation), ToBullet(placement.offset)),
                                           &child);
            entry->layout.push_back(placement);
        }
    }
    btCollisionShape& shape = entry->Shape();

    const bool dynamic = entry->Dynamic();
    const float mass = dynamic ? entry->body->Mass() : 0.0f;
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    if (dynamic) shape.calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &shape, inertia);
    info.m_startWorldTransform = entry->BodyPlacement(entry->position, entry->rotation);
    entry->bullet = std::make_unique<btRigidBody>(info);
    btRigidBody& bullet = *entry->bullet;
    bullet.setUserPointer(entry.get());
    if (trigger) bullet.setCollisionFlags(bullet.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (entry->Kinematic()) {
        MakeKinematic(bullet);
        entry->body->_body = &bullet;
    }
    if (dynamic) {
        RigidBody& rigid = *entry->body;
        const AxisLocks& locks = rigid.FreezeRotation();
        bullet.setAngularFactor(btVector3(locks.X ? 0.0f : 1.0f, locks.Y ? 0.0f : 1.0f, locks.Z ? 0.0f : 1.0f));
        if (!rigid.UseGravity()) bullet.setFlags(bullet.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        bullet.setActivationState(DISABLE_DEACTIVATION);
        bullet.setLinearVelocity(ToBullet(rigid._velocity));
        rigid._body = &bullet;
    }
    impl.world.addRigidBody(&bullet);
    impl.entries.push_back(std::move(entry));
}

}  // namespace engine::physics
