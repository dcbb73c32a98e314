#pragma once

namespace composition {

/// Makes sure the social SDK is initialised: building the service starts the SDK's
/// initialisation when nothing has started it yet in this run.
class SocialSdkService {
public:
    /// The message logged when the service starts the SDK's initialisation.
    static constexpr const char* InitializingMessage = "Initializing the social SDK";

    /// Logs `InitializingMessage` and starts the SDK's initialisation (no completion callbacks)
    /// when the SDK is not initialised yet; otherwise does nothing.
    SocialSdkService();
};

}  // namespace composition
