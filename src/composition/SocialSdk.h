#pragma once

namespace composition {

/// The local stand-in for the social platform's SDK, which lives outside the game: it only keeps
/// whether the SDK has been initialised in this run. Main thread only.
class SocialSdk {
public:
    /// Static members only.
    SocialSdk() = delete;

    /// Whether `Initialize` ran in this run (since the last `ResetInitializationForTests`).
    static bool IsInitialized() noexcept;

    /// Starts the SDK's initialisation, without completion callbacks; the stand-in finishes it at
    /// once.
    static void Initialize() noexcept;

    /// Returns the SDK to its uninitialised state, as at the start of a run (tests only).
    static void ResetInitializationForTests() noexcept;
};

}  // namespace composition
