#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/PeriodicGiftConfig.h"
#include "config/RemoteConfigsService.h"
#include "engine/app/ApplicationUpdatedService.h"
#include "engine/core/Clock.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/MainThread.h"
#include "engine/core/Resources.h"
#include "engine/core/WorkQueue.h"
#include "engine/storage/PreferenceStore.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace progression::testing {

/// A gift chain whose boxes have the given ids.
inline std::shared_ptr<const config::PeriodicGiftConfig> GiftChain(std::vector<std::optional<std::string>> ids) {
    auto gifts = std::make_shared<config::PeriodicGiftConfig>();
    gifts->GiftBoxs.emplace();
    for (auto& id : ids) {
        config::PeriodicGiftConfig::PeriodicGiftBoxConfig box;
        box.Id = std::move(id);
        box.TimePeriodSeconds = 60.0f;
        gifts->GiftBoxs->push_back(std::move(box));
    }
    return gifts;
}

/// 2026-03-01 09:30:05.25 local time at UTC+03:00.
inline engine::LocalDateTime MarchMorning() {
    using namespace std::chrono;
    const auto utc = sys_days{year{2026} / March / 1} + hours{6} + minutes{30} + seconds{5} + milliseconds{250};
    return {time_point_cast<system_clock::duration>(utc), minutes{180}};
}

/// The date-time text of `MarchMorning()`.
inline constexpr const char* MarchMorningText = "2026-03-01T09:30:05.25+03:00";

/// One test's world: a temporary folder holding the preference store file that sessions open, a
/// simulated engine clock at `MarchMorning()`, configuration records that are all null until a
/// test assigns one (built from an assets folder without configuration text, with a store of
/// their own), and the error lines logged after set-up.
class ModelsTest : public ::testing::Test {
protected:
    ModelsTest() : _configs(MakeConfigs()) { _clock.SetNow(MarchMorning()); }

    /// The preference store file sessions open.
    std::filesystem::path StoreFile() const { return _folder.Path() / engine::PreferenceStore::FileName; }

    /// Opens a store on the file, makes it the current one, runs `body` and closes the store (as
    /// a run of the game would).
    void Session(const std::function<void(engine::PreferenceStore&)>& body) const {
        engine::PreferenceStore store(StoreFile());
        engine::PreferenceStore::Scope scope(store);
        body(store);
    }

    /// Stores `text` under `key` in the file, as an earlier run left it.
    void StoreText(const std::string& key, const std::string& text) const {
        Session([&](engine::PreferenceStore& store) {
            store.SetString(key, text);
            store.Save();
        });
    }

    /// The text stored under `key` in the file, read by a fresh store; none when the key is absent.
    std::optional<std::string> StoredText(const std::string& key) const {
        engine::PreferenceStore store(StoreFile());
        if (!store.HasKey(key)) return std::nullopt;
        return store.GetString(key);
    }

    /// The configuration records the models read; tests assign the records they need.
    config::RemoteConfigsService& Configs() { return *_configs; }

    /// The error lines logged since set-up.
    std::vector<std::string> Errors() const { return _log.Of(engine::LogType::Error); }

    /// The engine clock.
    engine::SimulatedClock& Clock() { return _clock; }

private:
    std::unique_ptr<config::RemoteConfigsService> MakeConfigs() {
        // Without a configuration text the service logs an error and leaves every record null.
        engine::ConsoleLog::SetEcho(false);
        engine::PreferenceStore store(_folder.Path() / "configs" / engine::PreferenceStore::FileName);
        engine::PreferenceStore::Scope storeScope(store);
        engine::Resources resources(_folder.Path() / "assets");
        engine::Resources::Scope resourcesScope(resources);
        const engine::ApplicationUpdatedService updated("1.0.0");
        return std::make_unique<config::RemoteConfigsService>(updated);
    }

    engine::SimulatedClock _clock;
    testsupport::TempFolder _folder{"ovandrel-models"};
    engine::WorkQueue _queue;
    engine::MainThread::Scope _mainThread{_clock, _queue};
    std::unique_ptr<config::RemoteConfigsService> _configs;
    testsupport::ConsoleCapture _log;
};

}  // namespace progression::testing
