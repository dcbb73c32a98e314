#pragma once

#include "composition/IAppLifecycleEvents.h"
#include "engine/core/Component.h"

namespace composition {

/// Forwards the engine's pause and resume of the application to its subscribers, in the order
/// they subscribed. Lives on the object of the root service.
class AppLifecycleEvents final : public engine::Component, public IAppLifecycleEvents {
public:
    /// Raised when the application is paused.
    util::Event<> OnApplicationPauseEvent;
    /// Raised when the application is resumed.
    util::Event<> OnApplicationResumeEvent;

    SubscriptionId SubscribePause(std::function<void()> handler) override;
    bool UnsubscribePause(SubscriptionId id) override;
    SubscriptionId SubscribeResume(std::function<void()> handler) override;
    bool UnsubscribeResume(SubscriptionId id) override;

    /// Raises the pause event when `paused`, else the resume event.
    void OnApplicationPause(bool paused) override;
};

}  // namespace composition
