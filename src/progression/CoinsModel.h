#pragma once

#include <cstdint>
#include <string>

#include "config/JsonFields.h"
#include "progression/PersistedModel.h"
#include "util/Event.h"

namespace progression {

/// The player's coin balance. The balance has no lower bound: spending more than the player has
/// leaves it negative.
class CoinsModel : public PersistedModel<CoinsModel> {
public:
    /// The preference key of the model.
    static constexpr const char* PrefsKey = "CoinsModel";

    /// The coin balance.
    std::int32_t CoinsCount = 0;

    /// Raised after every change of the balance with the new balance and the signed change.
    util::Event<std::int32_t, std::int32_t> CoinsChangedEvent;

    /// Adds `coins` to the balance, raises `CoinsChangedEvent(balance, coins)` and saves.
    void AddCoins(std::int32_t coins);

    /// Takes `coins` from the balance, raises `CoinsChangedEvent(balance, -coins)` and saves.
    void SpentCoins(std::int32_t coins);

    /// "CoinsModel".
    std::string GetPrefsKey() const override;

    /// A balance of 0.
    void InitByDefaultValues() override;

    /// The stored fields: CoinsCount.
    static void Describe(config::Fields<CoinsModel>& fields);
};

extern template class PersistedModel<CoinsModel>;

}  // namespace progression
