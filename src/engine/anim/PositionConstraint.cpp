/*
 * Averages the positions of weighted sources and moves the object there in the late step.
 * `ConstrainedPosition` computes without moving anything, and does so even while the constraint is
 * inactive.
 */
#include "engine/anim/PositionConstraint.h"

#include <cmath>
#include <string>

#include "engine/core/FieldCodec.h"
#include "engine/core/Transform.h"
#include "util/Errors.h"

namespace engine::anim {

std::size_t PositionConstraint::AddSource(Transform& source, float weight) {
    // Only the address is stored, so the source must outlive its entry.
    Sources.push_back({&source, weight});
    return Sources.size() - 1;
}

void PositionConstraint::RemoveSource(std::size_t index) {
    if (index >= Sources.size()) {
        throw util::ArgumentException("no constraint source at index " + std::to_string(index) + " (there are " +
                                          std::to_string(Sources.size()) + ")",
                                      "index");
    }
    // Later sources move down by one, so indices above this one that `AddSource` returned no
    // longer match.
    Sources.erase(Sources.begin() + static_cast<std::ptrdiff_t>(index));
}

std::optional<Vector3> PositionConstraint::ConstrainedPosition() const {
    Vector3 sum(0.0f);
    float total = 0.0f;
    for (const ConstraintSource& source : Sources) {
        // A skipped source adds no weight either, so the others still average correctly.
        if (!source.Source) continue;
        sum += source.Source->Position() * source.Weight;
        total += source.Weight;
    }
    // Weights such as 1 and -1 cancel out, leaving nothing to divide by.
    if (std::abs(total) < 1e-6f) return std::nullopt;
    // Weights need not add up to 1: x = 0 with weight 1 and x = 4 with weight 3 give 12 / 4 = 3,
    // before `Offset`.
    return sum / total + Offset;
}

void PositionConstraint::LateUpdate() {
    if (!Active) return;
    if (const auto position = ConstrainedPosition()) GetTransform().SetPosition(*position);
}

void ConstraintSource::Describe(FieldList<ConstraintSource>& fields) {
    fields.Field("Source", &ConstraintSource::Source).Field("Weight", &ConstraintSource::Weight);
}

void PositionConstraint::Describe(FieldList<PositionConstraint>& fields) {
    fields.Field("Sources", &PositionConstraint::Sources)
        .Field("Offset", &PositionConstraint::Offset)
        .Field("Active", &PositionConstraint::Active);
}

}  // namespace engine::anim
