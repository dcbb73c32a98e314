#pragma once

#include <cstdint>
#include <string>

#include "config/JsonFields.h"
#include "progression/PersistedModel.h"
#include "util/Event.h"

namespace progression {

/// The player's coin balance. The balance has no lower bound of its own: spending more than the
/// player has leaves it negative. It stops at the bounds of its type instead of wrapping round,
/// and every change is still raised and saved.
class CoinsModel : public PersistedModel<CoinsModel> {
public:
    /// The preference key of the model.
    static constexpr const char* PrefsKey = "CoinsModel";

    /// The coin balance.
    std::int32_t CoinsCount = 0;

    /// Raised after every change of the balance with the new balance and the signed change made,
    /// which is smaller than the amount asked for when the balance stops at a bound (and is
    /// itself held to the type's range).
    util::Event<std::int32_t, std::int32_t> CoinsChangedEvent;

    /// Adds `coins` to the balance (up to the largest value at most), raises
    /// `CoinsChangedEvent(balance, change made)` and saves.
    void AddCoins(std::int32_t coins);

    /// Takes `coins` from the balance (down to the smallest value at most), raises
    /// `CoinsChangedEvent(balance, change made)`, which is `-coins` away from the bounds, and saves.
    void SpentCoins(std::int32_t coins);

    /// "CoinsModel".
    std::string GetPrefsKey() const override;

    /// A balance of 0.
    void InitByDefaultValues() override;

    /// The stored fields: CoinsCount.
    static void Describe(config::Fields<CoinsModel>& fields);

private:
    /// Moves the balance by `change`, held to the type's range, then raises the event and saves.
    void ChangeBy(std::int64_t change);
};

extern template class PersistedModel<CoinsModel>;

}  // namespace progression
