#include "progression/BaseUI.h"

#include "engine/core/GameObject.h"

namespace progression {

void BaseUI::Show() {
    Owner().SetActive(true);
    _cancellationToken.emplace();
}

void BaseUI::Hide() {
    if (_cancellationToken && !_cancellationToken->IsCancellationRequested()) _cancellationToken->Cancel();
    // An object on its way out keeps its flags: its steps are already running.
    if (!Owner().IsDestroyed()) Owner().SetActive(false);
}

void BaseUI::OnDestroy() { Hide(); }

tasks::CancellationToken BaseUI::ShowToken() const {
    return _cancellationToken ? _cancellationToken->Token() : tasks::CancellationToken::None();
}

void BaseUI::ThrowMissing(const char* field) const {
    throw util::NullReferenceException("The screen '" + Owner().Name() + "' has no " + field + " set in its scene");
}

}  // namespace progression
