/*
 * Refuses fog distances that do not form a range, and binds the scene-file fields.
 */
#include "engine/render/Fog.h"

#include "engine/core/FieldCodec.h"
#include "engine/render/FieldChecks.h"

namespace engine::render {

void Fog::CheckFields() const {
    detail::RequireNotNegative("Start", Start);
    detail::RequireNotNegative("End", End);
    // Equal distances are refused too, so the fade always has a length above zero.
    if (End <= Start) {
        detail::Refuse("End", "must be beyond Start (" + std::to_string(Start) + "), got " + std::to_string(End));
    }
}

void Fog::Describe(FieldList<Fog>& fields) {
    fields.Field("Color", &Fog::Color).Field("Start", &Fog::Start).Field("End", &Fog::End);
}

}  // namespace engine::render
