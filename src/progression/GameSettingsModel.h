#pragma once

#include <string>

#include "config/JsonFields.h"
#include "progression/PersistedModel.h"
#include "util/Event.h"

namespace progression {

/// The player's sound, music and vibration switches.
class GameSettingsModel : public PersistedModel<GameSettingsModel> {
public:
    /// The preference key of the model.
    static constexpr const char* PrefsKey = "GameSettingsModel";

    /// Whether sound effects play.
    bool SoundEnabled = false;
    /// Whether music plays.
    bool MusicEnabled = false;
    /// Whether the device vibrates.
    bool VibroEnabled = false;

    /// Raised after every change of a switch, once the change is saved.
    util::Event<> SettingsUpdatedEvent;

    /// Sets `SoundEnabled`, saves and raises `SettingsUpdatedEvent`, even when nothing changed.
    void ChangeSound(bool newState);

    /// Sets `MusicEnabled`, saves and raises `SettingsUpdatedEvent`, even when nothing changed.
    void ChangeMusic(bool newState);

    /// Sets `VibroEnabled`, saves and raises `SettingsUpdatedEvent`, even when nothing changed.
    void ChangeVibro(bool newState);

    /// "GameSettingsModel".
    std::string GetPrefsKey() const override;

    /// Sound, music and vibration all on.
    void InitByDefaultValues() override;

    /// The stored fields: SoundEnabled, MusicEnabled, VibroEnabled.
    static void Describe(config::Fields<GameSettingsModel>& fields);

private:
    void Apply(bool GameSettingsModel::*setting, bool newState);
};

extern template class PersistedModel<GameSettingsModel>;

}  // namespace progression
