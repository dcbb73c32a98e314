/*
 * Presents a coin reward with two claim buttons, one passing on the plain amount and one the
 * multiplied amount. Show computes the multiplied amount once and uses it for both the label and
 * the claim, so the number displayed is the number claimed. The callbacks live in the button
 * listeners, which Show replaces and Hide removes; a click by itself leaves the window open.
 */
#include "progression/RewardMultiplyerUI.h"

#include <limits>
#include <string>

#include "engine/core/FieldCodec.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "progression/CoinText.h"

namespace progression {

namespace {

/// `a * b`, held to the range of a 32-bit signed number instead of overflowing.
std::int32_t SaturatedProduct(std::int32_t a, std::int32_t b) {
    // Widening before multiplying keeps the product exact: 2000000000 * 3 gives 6000000000, which
    // is above 2147483647, so that limit is returned.
    const std::int64_t product = std::int64_t{a} * std::int64_t{b};
    if (product > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (product < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(product);
}

}  // namespace

void RewardMultiplyerUI::Show(std::int32_t rewardCount, std::int32_t multiplyer,
                              std::function<void(std::int32_t)> ClaimMultyplyed,
                              std::function<void(std::int32_t)> Claim) {
    BaseUI::Show();
    const std::int32_t multiplied = SaturatedProduct(rewardCount, multiplyer);
    Required(_multiplyedRewardText, "_multiplyedRewardText").Content = "+ " + CoinText(multiplied);
    Required(_rewardText, "_rewardText").Content = "Claim " + CoinText(rewardCount);
    Required(_multyplyerText, "_multyplyerText").Content = "x" + std::to_string(multiplyer);
    engine::ui::Button& withMultiplyer = Required(_claimWithMultiplyerButton, "_claimWithMultiplyerButton");
    engine::ui::Button& withoutMultiplyer = Required(_claimWithoutMultiplyerButton, "_claimWithoutMultiplyerButton");
    // A window shown again offers the new reward only.
    withMultiplyer.RemoveAllListeners();
    withoutMultiplyer.RemoveAllListeners();
    // The callback is moved in and the amount copied, so the listener depends on nothing local to
    // Show once it returns.
    withMultiplyer.OnClick().Subscribe([claim = std::move(ClaimMultyplyed), multiplied] {
        // An empty callback is accepted; the click then does nothing.
        if (claim) claim(multiplied);
    });
    withoutMultiplyer.OnClick().Subscribe([claim = std::move(Claim), rewardCount] {
        if (claim) claim(rewardCount);
    });
}

void RewardMultiplyerUI::Hide() {
    // Each button is tested rather than required, so hiding also works while the fields are still
    // null.
    if (_claimWithMultiplyerButton) _claimWithMultiplyerButton->RemoveAllListeners();
    if (_claimWithoutMultiplyerButton) _claimWithoutMultiplyerButton->RemoveAllListeners();
    BaseUI::Hide();
}

void RewardMultiplyerUI::Describe(engine::FieldList<RewardMultiplyerUI>& fields) {
    fields.Field("_multiplyedRewardText", &RewardMultiplyerUI::_multiplyedRewardText)
        .Field("_rewardText", &RewardMultiplyerUI::_rewardText)
        .Field("_multyplyerText", &RewardMultiplyerUI::_multyplyerText)
        .Field("_claimWithMultiplyerButton", &RewardMultiplyerUI::_claimWithMultiplyerButton)
        .Field("_claimWithoutMultiplyerButton", &RewardMultiplyerUI::_claimWithoutMultiplyerButton);
}

}  // namespace progression
