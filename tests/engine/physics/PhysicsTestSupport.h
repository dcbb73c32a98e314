#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ContactListener.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

namespace engine::physics::testing {

/// Runs frames until `seconds` more of simulated time have passed.
inline void RunSeconds(Engine& engine, double seconds) {
    const double until = engine.TimeSinceStart() + seconds - 1e-9;
    engine.RunUntil([&] { return engine.TimeSinceStart() >= until; }, 1'000'000);
}

/// A static box of `size` whose top face is centred at `top`.
inline GameObject& MakeGround(Engine& engine, const std::string& name, const Vector3& top, const Vector3& size) {
    GameObject& ground = engine.GetWorld().CreateObject(name);
    ground.GetTransform().SetPosition(top - Vector3(0.0f, size.y * 0.5f, 0.0f));
    ground.AddComponent<BoxCollider>().SetSize(size);
    return ground;
}

/// A runner: an upright capsule (radius 0.5, height 2) on a dynamic body whose rotation is locked.
inline GameObject& MakeRunner(Engine& engine, const std::string& name, const Vector3& position) {
    GameObject& runner = engine.GetWorld().CreateObject(name);
    runner.GetTransform().SetPosition(position);
    runner.AddComponent<CapsuleCollider>();
    runner.AddComponent<RigidBody>().SetFreezeRotation({true, true, true});
    return runner;
}

/// Writes every contact call it gets to a shared log as "<object>.<call>(<other object>)".
class ContactLog : public Component, public ContactListener {
public:
    static std::vector<std::string>& Log() {
        static std::vector<std::string> log;
        return log;
    }

    /// The number of logged lines equal to `line`.
    static long Count(const std::string& line) { return std::count(Log().begin(), Log().end(), line); }

    void OnTriggerEnter(Collider& other) override { Note("TriggerEnter", other); }
    void OnTriggerStay(Collider& other) override { Note("TriggerStay", other); }
    void OnTriggerExit(Collider& other) override { Note("TriggerExit", other); }
    void OnCollisionEnter(const Collision& collision) override {
        Note("CollisionEnter", collision.OtherCollider());
        LastContacts = collision.Contacts();
        LastOtherBody = collision.OtherBody();
    }
    void OnCollisionStay(const Collision& collision) override {
        Note("CollisionStay", collision.OtherCollider());
        LastContacts = collision.Contacts();
    }
    void OnCollisionExit(const Collision& collision) override { Note("CollisionExit", collision.OtherCollider()); }

    /// The contact points of the last collision call.
    std::vector<ContactPoint> LastContacts;
    /// The other body of the last collision enter.
    RigidBody* LastOtherBody = nullptr;

private:
    void Note(const char* call, Collider& other) {
        Log().push_back(Owner().Name() + "." + call + "(" + other.Owner().Name() + ")");
    }
};

}  // namespace engine::physics::testing
