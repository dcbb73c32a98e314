#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"
#include "engine/core/PropertyTarget.h"

namespace engine::ui {

/// Settings for a whole UI subtree: an alpha that multiplies down the hierarchy, whether its
/// widgets react to the pointer, and whether its graphics catch the pointer at all. A disabled
/// group has no effect. Property: "Alpha" (float).
class CanvasGroup : public Component, public NamedProperties<CanvasGroup> {
public:
    /// Opacity of the subtree, 0..1; it multiplies with the groups above. Alpha 0 alone does
    /// not let the pointer through: clear `BlocksRaycasts` for that.
    float Alpha = 1.0f;
    /// When false, the subtree's graphics still catch the pointer but no handler below gets the
    /// events, and buttons below are not interactable.
    bool Interactable = true;
    /// When false, the subtree's graphics are invisible to the pointer (it reaches what is below).
    bool BlocksRaycasts = true;

    /// The product of the alphas of the enabled groups on `object` and its ancestors.
    static float CombinedAlpha(const GameObject& object);
    /// False when an enabled group on `object` or an ancestor is not interactable.
    static bool AllowsInteraction(const GameObject& object);
    /// False when an enabled group on `object` or an ancestor does not block raycasts.
    static bool AllowsRaycasts(const GameObject& object);

    /// Properties: "Alpha".
    static void Describe(PropertyList<CanvasGroup>& properties);

    /// Scene-file fields.
    static void Describe(FieldList<CanvasGroup>& fields);
};

}  // namespace engine::ui
