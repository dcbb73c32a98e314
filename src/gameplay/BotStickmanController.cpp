/*
 * Adds a name tag to the common runner: injection fills and shows it, death hides it. The base
 * step runs first in each case.
 */
#include "gameplay/BotStickmanController.h"

#include <typeinfo>

#include "engine/anim/Animator.h"
#include "engine/core/FieldCodec.h"
#include "gameplay/ColliderHelper.h"
#include "gameplay/StickmanTag.h"
#include "util/Errors.h"

namespace gameplay {

void BotStickmanController::Inject(composition::Container& injectionScope, const composition::IExtraData* extraData) {
    BaseStickmanController::Inject(injectionScope, extraData);
    std::string tag;
    if (extraData) {
        // Missing extra data is accepted and leaves the tag text empty, whereas data of another
        // type raises.
        const auto* data = dynamic_cast<const ExtraData*>(extraData);
        if (!data) throw std::bad_cast();
        tag = data->StickmanTag;
    }
    if (!_stickmanTag) throw util::InvalidOperationException("The bot has no name tag");
    _stickmanTag->SetTag(tag);
    _stickmanTag->Show();
}

void BotStickmanController::Death() {
    BaseStickmanController::Death();
    // Injection insists on a tag, but a death tolerates its absence.
    if (_stickmanTag) _stickmanTag->Hide();
}

void BotStickmanController::Describe(engine::FieldList<BotStickmanController>& fields) {
    DescribeStickman(fields);
    fields.Field("_stickmanTag", &BotStickmanController::_stickmanTag);
}

}  // namespace gameplay
