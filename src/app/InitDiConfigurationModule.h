#pragma once

#include "composition/Container.h"
#include "composition/IDiConfigurationModule.h"

namespace app {

/// The application's root services, for the whole run: the version check, the game's
/// configuration, the player's progress models, the player's level progress on its own kept
/// scene object, and the social SDK. Every export is one object for the run, built at its first
/// lookup, except the level progress object, which exists as soon as the module configured a
/// container.
class InitDiConfigurationModule : public composition::IDiConfigurationModule {
public:
    /// Registers the root services with `registrationBlock`. Creates the "PlayerModelService"
    /// object in the current engine's world at once; raises `util::InvalidOperationException`
    /// when no engine is running.
    void Configure(composition::RegistrationBlock& registrationBlock) override;

    /// Looks up the services that must exist from the start: the social SDK's service.
    void ForceCreateInstances(composition::Container& container) override;
};

}  // namespace app
