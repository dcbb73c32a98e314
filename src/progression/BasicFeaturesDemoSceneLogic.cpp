/*
 * Lists the scene logic's button fields by name, tying each name to the member that holds it.
 */
#include "progression/BasicFeaturesDemoSceneLogic.h"

#include "engine/core/FieldCodec.h"
#include "engine/ui/Button.h"

namespace progression {

void BasicFeaturesDemoSceneLogic::Describe(engine::FieldList<BasicFeaturesDemoSceneLogic>& fields) {
    using Logic = BasicFeaturesDemoSceneLogic;
    // The compiler checks the member pointers but not the strings, so a name and its member have
    // to be kept in step by hand.
    fields.Field("_replayButton", &Logic::_replayButton)
        .Field("_backButton", &Logic::_backButton)
        .Field("_addKeyButton", &Logic::_addKeyButton)
        .Field("_removeKeyButton", &Logic::_removeKeyButton)
        .Field("_openChestsButton", &Logic::_openChestsButton)
        .Field("_settingsButton", &Logic::_settingsButton)
        .Field("_skinsShopButton", &Logic::_skinsShopButton)
        .Field("_addCoinsButton", &Logic::_addCoinsButton)
        .Field("_removeCoinsButton", &Logic::_removeCoinsButton)
        .Field("_rewardMultiplyerButton", &Logic::_rewardMultiplyerButton);
}

}  // namespace progression
