#pragma once

#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/Math.h"

namespace engine::anim {

/// A transform a constraint follows, with its share.
struct ConstraintSource {
    /// The followed transform (null entries are skipped).
    Transform* Source = nullptr;
    /// Its weight in the average.
    float Weight = 1.0f;

    /// Scene-file fields: "Source", "Weight".
    static void Describe(FieldList<ConstraintSource>& fields);
};

/// Places its object, in its late step, at the weighted average of its sources' world positions
/// plus `Offset` (a camera rig following the runner, a name tag above it). Nothing moves while
/// inactive or when the weights add up to zero. Remove a source before destroying it.
class PositionConstraint : public Component {
public:
    /// The followed transforms.
    std::vector<ConstraintSource> Sources;
    /// Added to the average, in world space.
    Vector3 Offset{0.0f};
    /// Whether the constraint moves its object.
    bool Active = true;

    /// Scene-file fields: "Sources", "Offset", "Active".
    static void Describe(FieldList<PositionConstraint>& fields);

    /// Adds a source; returns its index.
    std::size_t AddSource(Transform& source, float weight = 1.0f);
    /// Removes the source at `index` (out of range raises `util::ArgumentException`).
    void RemoveSource(std::size_t index);
    /// How many sources there are.
    std::size_t SourceCount() const { return Sources.size(); }

    /// The position the sources call for (none when the weights add up to zero).
    std::optional<Vector3> ConstrainedPosition() const;

    /// Moves the object to the constrained position while active.
    void LateUpdate() override;
};

}  // namespace engine::anim
