#pragma once

#include "composition/Container.h"
#include "composition/IDiConfigurationModule.h"

namespace app {

/// The application's root services, for the whole run: the version check, the game's
/// configuration, the player's progress models, the frame-rate counter and the player's level
/// progress on their own kept scene objects, the social SDK, the forwarding of the console's
/// errors to the remote log, the game's statistics and, in development builds, the debug
/// console's cheats. Every export is one object for the run, built at its first lookup, except
/// the frame-rate counter and the level progress object, which exist as soon as the module
/// configured a container.
class InitDiConfigurationModule : public composition::IDiConfigurationModule {
public:
    /// Registers the root services with `registrationBlock`. Creates the "FPS_Counter" and
    /// "PlayerModelService" objects in the current engine's world at once; raises
    /// `util::InvalidOperationException` when no engine is running.
    void Configure(composition::RegistrationBlock& registrationBlock) override;

    /// Looks up the services that must exist from the start, in this order: the social SDK's
    /// service, the statistics (which report the sessions and start the frame-rate loop, and
    /// create the remote log on the way), the remote log (which subscribes to the console log)
    /// and, in development builds, the cheats (which register their debug commands). The
    /// container must hold the cancellation tokens and the application's lifecycle events.
    void ForceCreateInstances(composition::Container& container) override;
};

}  // namespace app
