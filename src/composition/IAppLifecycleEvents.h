#pragma once

#include <functional>

#include "util/Event.h"

namespace composition {

/// The application's pause and resume, for services that are no scene components.
class IAppLifecycleEvents {
public:
    /// What a subscription returns, for unsubscribing.
    using SubscriptionId = util::Event<>::SubscriptionId;

    virtual ~IAppLifecycleEvents() = default;
    /// Calls `handler` whenever the application is paused.
    virtual SubscriptionId SubscribePause(std::function<void()> handler) = 0;
    /// Removes a pause subscription; false when it is not subscribed.
    virtual bool UnsubscribePause(SubscriptionId id) = 0;
    /// Calls `handler` whenever the application is resumed.
    virtual SubscriptionId SubscribeResume(std::function<void()> handler) = 0;
    /// Removes a resume subscription; false when it is not subscribed.
    virtual bool UnsubscribeResume(SubscriptionId id) = 0;
};

}  // namespace composition
