/*
 * Holds three switches whose changes share one path: write the field, save the model, then notify.
 */
#include "progression/GameSettingsModel.h"

#include "progression/PersistedModelJson.h"

namespace progression {

// The header declares this instantiation extern, so files that include only the header rely on
// this one.
template class PersistedModel<GameSettingsModel>;

void GameSettingsModel::ChangeSound(bool newState) {
    Apply(&GameSettingsModel::SoundEnabled, newState);
}

void GameSettingsModel::ChangeMusic(bool newState) {
    Apply(&GameSettingsModel::MusicEnabled, newState);
}

void GameSettingsModel::ChangeVibro(bool newState) {
    Apply(&GameSettingsModel::VibroEnabled, newState);
}

std::string GameSettingsModel::GetPrefsKey() const {
    return PrefsKey;
}

void GameSettingsModel::InitByDefaultValues() {
    SoundEnabled = true;
    MusicEnabled = true;
    VibroEnabled = true;
}

void GameSettingsModel::Describe(config::Fields<GameSettingsModel>& fields) {
    fields.Field("SoundEnabled", &GameSettingsModel::SoundEnabled)
        .Field("MusicEnabled", &GameSettingsModel::MusicEnabled)
        .Field("VibroEnabled", &GameSettingsModel::VibroEnabled);
}

// The member pointer selects the switch. The event comes last, so a listener that reads the model
// or its stored copy finds the new value.
void GameSettingsModel::Apply(bool GameSettingsModel::*setting, bool newState) {
    this->*setting = newState;
    Save();
    SettingsUpdatedEvent.Invoke();
}

}  // namespace progression
