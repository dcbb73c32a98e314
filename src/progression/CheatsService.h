#pragma once

#include <functional>

#include "composition/Arguments.h"
#include "composition/IDIService.h"
#include "progression/FPSCounterService.h"
#include "progression/PlayerModelService.h"
#include "progression/ScenesEnum.h"

namespace progression {

/// Development-build tools on the shared debug console: "fps <on>" shows or hides the frame-rate
/// label, "HideUI" hides the interface for clean screenshots, "level <scene>" jumps to a level or
/// the lobby. The commands stay registered while the service lives.
class CheatsService {
public:
    using ConstructorArguments = composition::Arguments<FPSCounterService, composition::IDIService, PlayerModelService>;

    /// Keeps the services and registers the three commands with `engine::DebugCommands::Shared()`.
    CheatsService(FPSCounterService& fpsCounterService, composition::IDIService& diService,
                  PlayerModelService& playerModelService);
    /// Removes the three commands.
    ~CheatsService();
    CheatsService(const CheatsService&) = delete;
    CheatsService& operator=(const CheatsService&) = delete;

    /// Shows the frame-rate label when `on`, hides it otherwise; the counting goes on.
    void SwitchShowFPS(bool on);

    /// In every loaded scene, inactive objects included: makes every interface image fully
    /// transparent and hides every interface text and 3D text, then runs `HideMoreUI`.
    void HideUI();

    /// Goes to the lobby for `LobbyScene`; otherwise stores `level` as the current level and
    /// loads its scene in the "Game" context.
    void SwitchLevel(ScenesEnum level);

    /// What `HideUI` also hides that this layer does not know of (the runners' name tags, which
    /// the application hides); none unless set.
    std::function<void()> HideMoreUI;

private:
    FPSCounterService& _fpsCounterService;
    PlayerModelService& _playerModelService;
    composition::IDIService& _diService;
};

}  // namespace progression
