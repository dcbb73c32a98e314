/*
 * Answers what the canvas groups on an object and above it add up to: a product of alphas, or a
 * yes that one refusal overturns. Each query shares the same walk and is computed afresh, with
 * nothing cached here.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"

namespace engine::ui {
namespace {
// Visits the object's own groups first, then climbs parent by parent to the root, skipping
// disabled groups. With no group found the callers keep their starting values, 1 and true.
template <class F>
void ForEachGroup(const GameObject& object, F&& visit) {
    for (const Transform* at = &object.GetTransform(); at; at = at->Parent()) {
        for (CanvasGroup* group : at->Owner().GetComponents<CanvasGroup>()) {
            if (group->Enabled()) visit(*group);
        }
    }
}
}  // namespace

float CanvasGroup::CombinedAlpha(const GameObject& object) {
    float alpha = 1.0f;
    // Groups of 0.5 and 0.5 give 0.25.
    ForEachGroup(object, [&](const CanvasGroup& group) { alpha *= group.Alpha; });
    return alpha;
}

bool CanvasGroup::AllowsInteraction(const GameObject& object) {
    bool allows = true;
    ForEachGroup(object, [&](const CanvasGroup& group) { allows = allows && group.Interactable; });
    return allows;
}

bool CanvasGroup::AllowsRaycasts(const GameObject& object) {
    bool allows = true;
    ForEachGroup(object, [&](const CanvasGroup& group) { allows = allows && group.BlocksRaycasts; });
    return allows;
}

void CanvasGroup::Describe(PropertyList<CanvasGroup>& properties) { properties.Field("Alpha", &CanvasGroup::Alpha); }

void CanvasGroup::Describe(FieldList<CanvasGroup>& fields) {
    fields.Field("Alpha", &CanvasGroup::Alpha)
        .Field("Interactable", &CanvasGroup::Interactable)
        .Field("BlocksRaycasts", &CanvasGroup::BlocksRaycasts);
}

}  // namespace engine::ui
