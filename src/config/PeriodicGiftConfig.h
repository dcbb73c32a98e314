#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/JsonFields.h"

namespace config {

/// The "periodicGift" document: the chain of timed gift boxes.
struct PeriodicGiftConfig {
    /// One gift box of the chain.
    struct PeriodicGiftBoxConfig {
        /// Box id; the persisted gift model remembers the next box by it.
        std::optional<std::string> Id;
        /// Seconds after the previous collection at which this box becomes ready.
        float TimePeriodSeconds = 0.0f;
        /// Skin the box gives; absent or empty means no skin.
        std::optional<std::string> SkinId;
        /// Coins the box gives; 0 or less means no coins.
        std::int32_t CoinsCount = 0;

        /// The JSON fields, in document order.
        static void Describe(Fields<PeriodicGiftBoxConfig>& fields);
    };

    /// The gift boxes in the order in which they are given; absent until a document fills it.
    std::optional<std::vector<PeriodicGiftBoxConfig>> GiftBoxs;

    /// The first box whose `Id` is `id` (exact case; an absent id finds the first absent `Id`),
    /// as held by the collection; null when there is none.
    const PeriodicGiftBoxConfig* GetById(std::optional<std::string_view> id) const noexcept;

    /// The JSON fields.
    static void Describe(Fields<PeriodicGiftConfig>& fields);
};

}  // namespace config
