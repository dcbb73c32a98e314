/*
 * Splits the engine's single pause callback into two events with separate subscriber lists. A
 * subscription id belongs to the event that issued it and must go back through the matching
 * unsubscribe method.
 */
#include "composition/AppLifecycleEvents.h"

namespace composition {

AppLifecycleEvents::SubscriptionId AppLifecycleEvents::SubscribePause(std::function<void()> handler) {
    return OnApplicationPauseEvent.Subscribe(std::move(handler));
}

bool AppLifecycleEvents::UnsubscribePause(SubscriptionId id) { return OnApplicationPauseEvent.Unsubscribe(id); }

AppLifecycleEvents::SubscriptionId AppLifecycleEvents::SubscribeResume(std::function<void()> handler) {
    return OnApplicationResumeEvent.Subscribe(std::move(handler));
}

bool AppLifecycleEvents::UnsubscribeResume(SubscriptionId id) { return OnApplicationResumeEvent.Unsubscribe(id); }

void AppLifecycleEvents::OnApplicationPause(bool paused) {
    if (paused) {
        OnApplicationPauseEvent.Invoke();
    } else {
        // No earlier pause is required, so a handler can meet a resume first.
        OnApplicationResumeEvent.Invoke();
    }
}

}  // namespace composition
