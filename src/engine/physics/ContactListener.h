#pragma once

#include "engine/physics/Collision.h"

namespace engine::physics {

/// A component that hears about contacts takes this as a second base beside `Component` and
/// overrides what it needs. It hears about the contacts of the colliders on its own object and,
/// when its object has a rigid body, of the colliders on descendants that move with that body
/// (those with no nearer rigid body of their own, triggers included): for each collider of a
/// pair, the listeners on the collider's object are called first, then those on the object of
/// the body it moves with, if that is another object. So a body's object hears each touching
/// pair of one of its colliders once, with `other` the collider on the other side; two of its
/// colliders touching the same collider are two pairs.
///
/// Calls come after each fixed step, once per touching pair of colliders: enter in the first
/// step they touch, stay in each later one, exit in the first step they no longer do, or at once
/// when one side is disabled or destroyed (a side that had not yet heard the enter of a contact
/// ended during the same step's calls hears no exit either). Only enabled listeners on objects
/// that are not being destroyed are called.
class ContactListener {
public:
    virtual ~ContactListener() = default;

    /// A trigger pair started to overlap; `other` is the collider on the other side.
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    /// A trigger pair still overlaps.
    virtual void OnTriggerStay(Collider& /*other*/) {}
    /// A trigger pair stopped overlapping (or the other side went away).
    virtual void OnTriggerExit(Collider& /*other*/) {}
    /// Two solid colliders started to touch.
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    /// Two solid colliders still touch.
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    /// Two solid colliders stopped touching (or the other side went away).
    virtual void OnCollisionExit(const Collision& /*collision*/) {}
};

}  // namespace engine::physics
