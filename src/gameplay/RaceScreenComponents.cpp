/*
 * Makes the race's screens and timers, from the countdown to the win and lose screens, creatable
 * by name through the global registry; a scene naming them needs this call first.
 */
#include "gameplay/RaceScreenComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "gameplay/CountdownTimer.h"
#include "gameplay/GameplayUI.h"
#include "gameplay/LoseUI.h"
#include "gameplay/Timer.h"
#include "gameplay/WinUI.h"

namespace gameplay {

void RegisterRaceScreenComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    registry.RegisterOnce<GameplayUI>("GameplayUI");
    registry.RegisterOnce<CountdownTimer>("CountdownTimer");
    registry.RegisterOnce<Timer>("Timer");
    registry.RegisterOnce<WinUI>("WinUI");
    registry.RegisterOnce<LoseUI>("LoseUI");
}

}  // namespace gameplay
