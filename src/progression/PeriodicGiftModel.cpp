/*
 * Keeps the player's place in a chain of timed gift boxes as two persisted values, the last
 * collection time and the next box's id, and derives the rest from them, the configuration and the
 * engine clock. Readiness and the countdown text both go through TimeLeft, which looks the box up
 * afresh on each call, so a replaced configuration counts from the next call on. Collecting pays
 * the coins and skins models, then moves both values on and saves them within one store batch.
 */
#include "progression/PeriodicGiftModel.h"

#include <chrono>
#include <memory>

#include <fmt/format.h>

#include "config/FindById.h"
#include "engine/core/MainThread.h"
#include "engine/storage/PreferenceStore.h"
#include "progression/PersistedModelJson.h"
#include "progression/StringUtils.h"
#include "util/Errors.h"

namespace progression {

// Pairs with the extern template in the header: the JSON members are instantiated here, where
// PersistedModelJson.h supplies their bodies.
template class PersistedModel<PeriodicGiftModel>;

PeriodicGiftModel::PeriodicGiftModel(const config::RemoteConfigsService& configs, CoinsModel& coins, SkinsModel& skins)
    : _remoteConfigsService(configs), _coinsModel(coins), _skinsModel(skins) {}

std::string PeriodicGiftModel::GetPrefsKey() const { return PrefsKey; }

const config::PeriodicGiftConfig::PeriodicGiftBoxConfig& PeriodicGiftModel::NextBox() const {
    const auto& gifts = _remoteConfigsService.PeriodicGiftConfig;
    const auto* box = gifts && NextGiftBoxId ? gifts->GetById(*NextGiftBoxId) : nullptr;
    if (!box) ThrowNoBox();
    return *box;
}

void PeriodicGiftModel::ThrowNoBox() const {
    throw util::InvalidOperationException(
        fmt::format("PeriodicGiftModel: the configuration has no gift box '{}'", NextGiftBoxId.value_or("")));
}

// GiftAvailable has to come first: with no box left TimeLeft returns zero, which would otherwise
// count as ready.
bool PeriodicGiftModel::GiftReady() const { return GiftAvailable() && TimeLeft() <= engine::Duration::zero(); }

engine::Duration PeriodicGiftModel::TimeLeft() const {
    if (!GiftAvailable()) return engine::Duration::zero();
    const auto period = std::chrono::duration_cast<engine::Duration>(
        std::chrono::duration<double>(static_cast<double>(NextBox().TimePeriodSeconds)));
    const engine::LocalDateTime readyAt = LastGiftCollectTime + period;
    // Both sides are UTC instants, so the local offset plays no part in the wait.
    return std::chrono::duration_cast<engine::Duration>(readyAt.Utc - engine::MainThread::CurrentClock().Now().Utc);
}

std::string PeriodicGiftModel::TimeLeftPretty() const {
    using namespace std::chrono;
    const engine::Duration span = TimeLeft();
    const auto wholeDays = duration_cast<days>(span);
    // For example, 190000 s holds 2 whole days with 17200 s over, cut down to 4 hours: "2d:4h".
    if (wholeDays.count() > 0) {
        const auto hoursPart = duration_cast<hours>(span - wholeDays);
        return fmt::format("{0}d:{1}h", wholeDays.count(), hoursPart.count());
    }
    return StringUtils::DateFormatHoursMinutesSecundes(duration_cast<seconds>(span).count());
}

void PeriodicGiftModel::CollectGift() {
    // Held for the whole collection: a configuration refresh replaces the record, not this copy.
    const std::shared_ptr<const config::PeriodicGiftConfig> gifts = _remoteConfigsService.PeriodicGiftConfig;
    const auto* boxes = gifts && gifts->GiftBoxs ? &*gifts->GiftBoxs : nullptr;
    std::size_t index = 0;
    while (boxes && index < boxes->size() && !config::IdEquals((*boxes)[index].Id, NextGiftBoxId)) ++index;
    // Runs before any reward is paid, so an unknown id throws with the models untouched.
    if (!NextGiftBoxId || !boxes || index == boxes->size()) ThrowNoBox();
    const config::PeriodicGiftConfig::PeriodicGiftBoxConfig& box = (*boxes)[index];
    // The reward and the box's collection reach the store together: a gift is never given twice.
    engine::PreferenceStore::SaveBatch together(engine::PreferenceStore::Current());
    if (box.CoinsCount > 0) _coinsModel.AddCoins(box.CoinsCount);
    if (box.SkinId && !box.SkinId->empty()) _skinsModel.OpenNewSkin(*box.SkinId);
    LastGiftCollectTime = engine::MainThread::CurrentClock().Now();
    // With three boxes, collecting index 1 stores the id of index 2; collecting index 2 fails 3 <
    // 3 and clears the id, which ends the chain.
    NextGiftBoxId = index + 1 < boxes->size() ? (*boxes)[index + 1].Id : std::nullopt;
    // Must precede Commit, so that the new time and id join the reward in the batch.
    Save();
    together.Commit();
}

void PeriodicGiftModel::InitByDefaultValues() {
    // The first box's period starts here, so it too has to be waited out.
    LastGiftCollectTime = engine::MainThread::CurrentClock().Now();
    NextGiftBoxId.reset();
    const auto& gifts = _remoteConfigsService.PeriodicGiftConfig;
    if (gifts && gifts->GiftBoxs && !gifts->GiftBoxs->empty()) NextGiftBoxId = gifts->GiftBoxs->front().Id;
}

void PeriodicGiftModel::Describe(config::Fields<PeriodicGiftModel>& fields) {
    fields.Field("LastGiftCollectTime", &PeriodicGiftModel::LastGiftCollectTime)
        .Field("NextGiftBoxId", &PeriodicGiftModel::NextGiftBoxId);
}

}  // namespace progression
