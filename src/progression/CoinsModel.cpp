/*
 * Funnels every gain and expense through `ChangeBy`, which computes in 64 bits, clamps, notifies
 * the listeners and then saves.
 */
#include "progression/CoinsModel.h"

#include <algorithm>
#include <limits>

#include "progression/PersistedModelJson.h"

namespace progression {

template class PersistedModel<CoinsModel>;

namespace {

/// `value` held to the range of a 32-bit signed integer.
std::int32_t Saturated(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void CoinsModel::AddCoins(std::int32_t coins) { ChangeBy(std::int64_t{coins}); }

// Widened before negation, because the smallest 32-bit value has no positive 32-bit counterpart.
void CoinsModel::SpentCoins(std::int32_t coins) { ChangeBy(-std::int64_t{coins}); }

void CoinsModel::ChangeBy(std::int64_t change) {
    const std::int32_t before = CoinsCount;
    CoinsCount = Saturated(std::int64_t{before} + change);
    // Reports the change really made: adding 100 to 2147483600 stops at 2147483647 and reports 47.
    // The difference is clamped too, as a move between the two bounds exceeds 32 bits.
    CoinsChangedEvent.Invoke(CoinsCount, Saturated(std::int64_t{CoinsCount} - before));
    Save();
}

std::string CoinsModel::GetPrefsKey() const {
    return PrefsKey;
}

void CoinsModel::InitByDefaultValues() {
    CoinsCount = 0;
}

void CoinsModel::Describe(config::Fields<CoinsModel>& fields) {
    fields.Field("CoinsCount", &CoinsModel::CoinsCount);
}

}  // namespace progression
