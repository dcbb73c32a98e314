/*
 * Keeps its object across scene loads and, on waking, creates and loads the levels model.
 */
#include "app/PlayerModelService.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace app {

void PlayerModelService::Awake() {
    GetWorld().DontDestroyOnLoad(Owner());
    LevelsModel = std::make_unique<progression::LevelsModel>();
    LevelsModel->Load();
}

}  // namespace app
