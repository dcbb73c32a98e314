#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "progression/LevelsModel.h"

namespace progression {

/// The scene object that owns the player's level progress for the whole run: it keeps its object
/// across scene loads and loads the levels model when it wakes up.
class PlayerModelService : public engine::Component {
public:
    /// The level the player plays next; null until the component's creation step ran.
    std::unique_ptr<progression::LevelsModel> LevelsModel;

    /// Keeps the component's object across scene loads, then creates the levels model and loads
    /// it from the current preference store.
    void Awake() override;
};

}  // namespace progression
