#pragma once

#include <string>

#include "config/JsonFields.h"
#include "progression/PersistedModel.h"
#include "progression/ScenesEnum.h"

namespace progression {

/// The level the player plays next.
class LevelsModel : public PersistedModel<LevelsModel> {
public:
    /// The preference key of the model.
    static constexpr const char* PrefsKey = "LevelsModel";

    /// The level the player plays next; stored by member name, read by name or number.
    ScenesEnum CurrentLevel = ScenesEnum::LobbyScene;

    /// Moves to the following level, from the last one back to `Level_one`, and saves.
    void NextLevel();

    /// Sets the current level and saves.
    void SetLevel(ScenesEnum level);

    /// "LevelsModel".
    std::string GetPrefsKey() const override;

    /// `Level_one`.
    void InitByDefaultValues() override;

    /// The stored fields: CurrentLevel.
    static void Describe(config::Fields<LevelsModel>& fields);
};

extern template class PersistedModel<LevelsModel>;

}  // namespace progression
