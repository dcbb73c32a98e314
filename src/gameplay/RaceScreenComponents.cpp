#include "gameplay/RaceScreenComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "gameplay/CountdownTimer.h"
#include "gameplay/GameplayUI.h"
#include "gameplay/LoseUI.h"
#include "gameplay/Timer.h"
#include "gameplay/WinUI.h"

namespace gameplay {

namespace {

template <class T>
void RegisterOnce(engine::ComponentRegistry& registry, const char* name) {
    if (!registry.Find(name)) registry.Register<T>(name);
}

}  // namespace

void RegisterRaceScreenComponents() {
    engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
    RegisterOnce<GameplayUI>(registry, "GameplayUI");
    RegisterOnce<CountdownTimer>(registry, "CountdownTimer");
    RegisterOnce<Timer>(registry, "Timer");
    RegisterOnce<WinUI>(registry, "WinUI");
    RegisterOnce<LoseUI>(registry, "LoseUI");
}

}  // namespace gameplay
