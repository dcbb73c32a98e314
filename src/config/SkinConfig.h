#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/JsonFields.h"

namespace config {

/// One skin of the shop.
struct SkinConfig {
    /// Skin id; "default" is the skin every player owns from the start.
    std::optional<std::string> Id;
    /// The skin is never drawn by a random purchase or a chest; the shop shows it locked until owned.
    bool ExcludeFromRandomSkin = false;
    /// Name of the skin's icon sprite in the built-in resources.
    std::optional<std::string> IconName;
    /// Relative weight of the skin in the random draw.
    std::int32_t Probability = 0;
    /// Price in coins of a direct purchase of this skin.
    std::int32_t CoinsCost = 0;

    /// The JSON fields, in document order.
    static void Describe(Fields<SkinConfig>& fields);
};

/// The "skins" document: every skin and the prices of random purchases.
struct SkinCollectionConfig {
    /// Every skin, in shop order; absent until a document fills it.
    std::optional<std::vector<SkinConfig>> Skins;
    /// Entry n is the price of the random purchase made after n earlier random purchases.
    std::optional<std::vector<std::int32_t>> RandomSkinBuyCostProgression;

    /// The first skin whose `Id` is `id` (exact case; an absent id finds the first absent
    /// `Id`), as held by the collection; null when there is none.
    const SkinConfig* GetByID(std::optional<std::string_view> id) const noexcept;

    /// The JSON fields, in document order.
    static void Describe(Fields<SkinCollectionConfig>& fields);
};

}  // namespace config
