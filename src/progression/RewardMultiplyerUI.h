#pragma once

#include <cstdint>
#include <functional>

#include "composition/AddToDIContainerAttribute.h"
#include "engine/core/FieldList.h"
#include "progression/BaseUI.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace progression {

/// The window that offers a reward of coins as it is or multiplied. The caller decides what
/// each choice does, hiding the window included. Exported into the scene scope.
class RewardMultiplyerUI : public BaseUI, public composition::AddToDIContainer<false> {
public:
    /// Shows "+ " and the multiplied reward, "Claim " and the reward, and "x" and the multiplier;
    /// the multiplied claim calls `ClaimMultyplyed(rewardCount * multiplyer)`, the other
    /// `Claim(rewardCount)`.
    void Show(std::int32_t rewardCount, std::int32_t multiplyer, std::function<void(std::int32_t)> ClaimMultyplyed,
              std::function<void(std::int32_t)> Claim);
    /// Removes both buttons' click handlers, then hides as every screen.
    void Hide() override;

    /// Scene-file fields: "_multiplyedRewardText", "_rewardText", "_multyplyerText",
    /// "_claimWithMultiplyerButton", "_claimWithoutMultiplyerButton".
    static void Describe(engine::FieldList<RewardMultiplyerUI>& fields);

private:
    using BaseUI::Show;

    engine::ui::Text* _multiplyedRewardText = nullptr;
    engine::ui::Text* _rewardText = nullptr;
    engine::ui::Text* _multyplyerText = nullptr;
    engine::ui::Button* _claimWithMultiplyerButton = nullptr;
    engine::ui::Button* _claimWithoutMultiplyerButton = nullptr;
};

}  // namespace progression
