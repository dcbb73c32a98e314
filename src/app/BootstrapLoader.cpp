/*
 * Splits the hand-over in two: injection only stores the root service, and Start uses it later, so
 * Inject must have run first. The target names are read when Start runs, so values set before then
 * replace the defaults.
 */
#include "app/BootstrapLoader.h"

#include "composition/Container.h"
#include "composition/IDIService.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/GameObject.h"

namespace app {

void BootstrapLoader::Inject(composition::Container& injectionScope, const composition::IExtraData* /*extraData*/) {
    _diService = &injectionScope.Locate<composition::IDIService>();
}

void BootstrapLoader::Start() {
    // Without the service no context change is requested.
    if (!_diService) {
        engine::ConsoleLog::Error("BootstrapLoader on '" + Owner().Name() +
                                  "' was not injected: the first scene needs a DIService root object");
        return;
    }
    _diService->ChangeContext(ContextName, nullptr, SceneName);
}

void BootstrapLoader::Describe(engine::FieldList<BootstrapLoader>& fields) {
    fields.Field("ContextName", &BootstrapLoader::ContextName).Field("SceneName", &BootstrapLoader::SceneName);
}

}  // namespace app
