#pragma once

#include <string>

#include "composition/IInjected.h"
#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace engine::anim {
class LookAtConstraint;
}
namespace engine::render {
class TextMesh;
}

namespace gameplay {

/// A bot's floating name tag, kept facing the scene camera.
class StickmanTag : public engine::Component, public composition::IInjected {
public:
    composition::InjectionOrder InjectionOrder() const override { return composition::InjectionOrder::DefaultOrder; }
    /// Makes the look-at constraint follow the camera rig's scene camera (`CameraController`).
    void Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) override;

    /// The text the tag shows.
    void SetTag(const std::string& tag);
    /// Shows the tag's object.
    void Show();
    /// Hides the tag's object.
    void Hide();

    /// The text shown; empty without a text component.
    const std::string& Tag() const;

    /// Scene-file fields: "_lookAtConstraint", "_tagText".
    static void Describe(engine::FieldList<StickmanTag>& fields);

private:
    engine::anim::LookAtConstraint* _lookAtConstraint = nullptr;
    engine::render::TextMesh* _tagText = nullptr;
};

}  // namespace gameplay
