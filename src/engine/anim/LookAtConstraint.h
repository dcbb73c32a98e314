#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"

namespace engine::anim {

/// Turns its object, in its late step, so that its forward axis (+Z) points at `Source`, keeping
/// its up toward `WorldUpObject`'s up when one is set, else toward `WorldUp`. Nothing turns while
/// inactive, without a source, or with the source on the object's own position.
class LookAtConstraint : public Component {
public:
    /// The transform looked at.
    Transform* Source = nullptr;
    /// The up direction kept when there is no up object.
    Vector3 WorldUp{0.0f, 1.0f, 0.0f};
    /// A transform whose up direction is kept instead (optional).
    Transform* WorldUpObject = nullptr;
    /// Whether the constraint turns its object.
    bool Active = true;

    /// Scene-file fields: "Source", "WorldUp", "WorldUpObject", "Active".
    static void Describe(FieldList<LookAtConstraint>& fields);

    /// Turns the object toward the source while active.
    void LateUpdate() override;
};

}  // namespace engine::anim
