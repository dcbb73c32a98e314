/*
 * Creates and fills the levels model at wake-up, on an object that outlives scene changes.
 */
#include "progression/PlayerModelService.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace progression {

void PlayerModelService::Awake() {
    GetWorld().DontDestroyOnLoad(Owner());
    LevelsModel = std::make_unique<progression::LevelsModel>();
    LevelsModel->Load();
}

}  // namespace progression
