#pragma once

#include "engine/core/Component.h"
#include "engine/core/FieldList.h"

namespace engine::ui {
class Button;
}

namespace progression {

/// A demonstration scene's list of buttons (replay, back, a key more or less, the chests window,
/// the settings, the skins shop, coins more or less, the reward multiplier). It declares the
/// buttons for the scene to wire; it has no behaviour of its own.
class BasicFeaturesDemoSceneLogic : public engine::Component {
public:
    /// Scene-file fields: "_replayButton", "_backButton", "_addKeyButton", "_removeKeyButton",
    /// "_openChestsButton", "_settingsButton", "_skinsShopButton", "_addCoinsButton",
    /// "_removeCoinsButton", "_rewardMultiplyerButton".
    static void Describe(engine::FieldList<BasicFeaturesDemoSceneLogic>& fields);

private:
    engine::ui::Button* _replayButton = nullptr;
    engine::ui::Button* _backButton = nullptr;
    engine::ui::Button* _addKeyButton = nullptr;
    engine::ui::Button* _removeKeyButton = nullptr;
    engine::ui::Button* _openChestsButton = nullptr;
    engine::ui::Button* _settingsButton = nullptr;
    engine::ui::Button* _skinsShopButton = nullptr;
    engine::ui::Button* _addCoinsButton = nullptr;
    engine::ui::Button* _removeCoinsButton = nullptr;
    engine::ui::Button* _rewardMultiplyerButton = nullptr;
};

}  // namespace progression
