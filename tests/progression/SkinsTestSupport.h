/*
 * Builds skin configurations in memory from short records in which only the id has to be given.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/SkinConfig.h"

namespace progression::testing {

/// One skin of a test collection.
struct TestSkin {
    std::string id;
    std::int32_t probability = 1;
    bool excluded = false;
    std::int32_t coinsCost = 0;
    // Left empty, it is handed on empty; no name is made up from the id here.
    std::optional<std::string> iconName = std::nullopt;
};

/// A skin collection of `skins` (in shop order) and random prices `progression`.
inline std::shared_ptr<const config::SkinCollectionConfig> SkinCollection(const std::vector<TestSkin>& skins,
                                                                          std::vector<std::int32_t> progression) {
    auto collection = std::make_shared<config::SkinCollectionConfig>();
    // Skins must hold a list before the loop can add to it. Without test skins it stays an empty
    // list, not an absent one.
    collection->Skins.emplace();
    for (const TestSkin& skin : skins) {
        config::SkinConfig record;
        record.Id = skin.id;
        record.Probability = skin.probability;
        record.ExcludeFromRandomSkin = skin.excluded;
        record.CoinsCost = skin.coinsCost;
        record.IconName = skin.iconName;
        collection->Skins->push_back(std::move(record));
    }
    collection->RandomSkinBuyCostProgression = std::move(progression);
    return collection;
}

}  // namespace progression::testing
