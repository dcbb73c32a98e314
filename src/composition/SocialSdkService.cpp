/*
 * Starts the SDK on first construction; later constructions find it initialised and return without
 * logging.
 */
#include "composition/SocialSdkService.h"

#include "composition/SocialSdk.h"
#include "engine/core/ConsoleLog.h"

namespace composition {

SocialSdkService::SocialSdkService() {
    if (SocialSdk::IsInitialized()) return;
    engine::ConsoleLog::Info(InitializingMessage);
    SocialSdk::Initialize();
}

}  // namespace composition
