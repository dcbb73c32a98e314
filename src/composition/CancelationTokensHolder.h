#pragma once

#include <optional>

#include "tasks/CancellationToken.h"

namespace composition {

/// The cancellation tokens of the application and of the current scene. Every scene token is
/// linked to the global one, so cancelling the global token cancels the scene's too.
class CancelationTokensHolder {
public:
    /// Holds `globalToken` as the application-wide token.
    explicit CancelationTokensHolder(tasks::CancellationToken globalToken);
    ~CancelationTokensHolder();
    CancelationTokensHolder(const CancelationTokensHolder&) = delete;
    CancelationTokensHolder& operator=(const CancelationTokensHolder&) = delete;

    /// The application-wide token, cancelled when the application's root service goes away.
    const tasks::CancellationToken& GlobalToken() const noexcept { return _globalToken; }

    /// The current scene's token; raises `util::InvalidOperationException` before the first
    /// `CreateSceneToken`.
    tasks::CancellationToken SceneToken() const;

    /// Cancels the current scene source, if any, and starts a new one, which the global token
    /// cancels too.
    void CreateSceneToken();

    /// Cancels the current scene source, if there is one.
    void SceneTokenCancel();

private:
    std::optional<tasks::CancellationTokenSource> _sceneTokenSource;
    tasks::CancellationToken _globalToken;
    tasks::CancellationTokenRegistration _globalLink;
};

}  // namespace composition
