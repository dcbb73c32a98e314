/*
 * Shows a name above a runner and turns it to the scene camera through a look-at constraint, whose
 * source is set at injection. Text and constraint are both optional, and the calls skip a missing
 * one.
 */
#include "gameplay/StickmanTag.h"

#include "composition/Container.h"
#include "engine/anim/LookAtConstraint.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "gameplay/CameraController.h"

namespace gameplay {

void StickmanTag::Inject(composition::Container& injectionScope, const composition::IExtraData*) {
    auto* camera = injectionScope.Locate<CameraController>().SceneCamera();
    if (_lookAtConstraint && camera) _lookAtConstraint->Source = &camera->GetTransform();
}

void StickmanTag::SetTag(const std::string& tag) {
    if (_tagText) _tagText->Text = tag;
}

const std::string& StickmanTag::Tag() const {
    // The method returns a reference, so the empty result needs a string that outlives the call.
    static const std::string none;
    return _tagText ? _tagText->Text : none;
}

void StickmanTag::Show() { GetTransform().Owner().SetActive(true); }
void StickmanTag::Hide() { GetTransform().Owner().SetActive(false); }

void StickmanTag::Describe(engine::FieldList<StickmanTag>& fields) {
    fields.Field("_lookAtConstraint", &StickmanTag::_lookAtConstraint).Field("_tagText", &StickmanTag::_tagText);
}

}  // namespace gameplay
