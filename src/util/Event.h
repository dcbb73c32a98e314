#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "util/Errors.h"

namespace util {

/// A list of subscribers called in subscription order. `Subscribe` returns the id that
/// `Unsubscribe` takes. Handlers subscribed or removed while the event runs take effect from
/// the next `Invoke`.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using SubscriptionId = std::uint64_t;

    SubscriptionId Subscribe(Handler handler) {
        if (!handler) throw ArgumentNullException("handler");
        _handlers.emplace_back(++_lastId, std::move(handler));
        return _lastId;
    }

    /// Removes a subscription; false when the id is not subscribed.
    bool Unsubscribe(SubscriptionId id) {
        for (auto it = _handlers.begin(); it != _handlers.end(); ++it) {
            if (it->first == id) {
                _handlers.erase(it);
                return true;
            }
        }
        return false;
    }

    void Invoke(Args... args) const {
        if (_handlers.empty()) return;
        const auto snapshot = _handlers;
        for (const auto& entry : snapshot) entry.second(args...);
    }

    std::size_t Count() const noexcept { return _handlers.size(); }

private:
    std::vector<std::pair<SubscriptionId, Handler>> _handlers;
    SubscriptionId _lastId = 0;
};

}  // namespace util
