#include "composition/CancelationTokensHolder.h"

#include "util/Errors.h"

namespace composition {

CancelationTokensHolder::CancelationTokensHolder(tasks::CancellationToken globalToken)
    : _globalToken(std::move(globalToken)) {}

CancelationTokensHolder::~CancelationTokensHolder() { _globalLink.Dispose(); }

tasks::CancellationToken CancelationTokensHolder::SceneToken() const {
    if (!_sceneTokenSource) throw util::InvalidOperationException("There is no scene token before the first scene is loaded");
    return _sceneTokenSource->Token();
}

void CancelationTokensHolder::CreateSceneToken() {
    if (_sceneTokenSource) _sceneTokenSource->Cancel();
    // Only the newest scene source is linked: the link of the previous one goes with it, so the
    // long-lived global token does not collect one registration per scene.
    _globalLink.Dispose();
    _sceneTokenSource.emplace();
    _globalLink = _globalToken.Register([source = *_sceneTokenSource]() mutable { source.Cancel(); });
}

void CancelationTokensHolder::SceneTokenCancel() {
    if (_sceneTokenSource) _sceneTokenSource->Cancel();
}

}  // namespace composition
