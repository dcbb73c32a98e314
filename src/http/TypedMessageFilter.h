#pragma once

#include <exception>
#include <memory>
#include <type_traits>

#include "http/MessageConnections.h"
#include "util/Errors.h"

namespace http {

/// A view of a message connection that sends only `TFilter` messages and passes on only the
/// received messages that are `TReciveFilter`s (the others are dropped). Errors of the base
/// connection pass through. Messages travel as shared pointers; an absent one is no message.
template <class TMassage, class TReciveMessage, class TFilter, class TReciveFilter>
class TypedMessageFilter final : public IDataConnection<std::shared_ptr<TFilter>, std::shared_ptr<TReciveFilter>> {
    static_assert(std::is_base_of_v<TMassage, TFilter>, "TFilter must be a kind of TMassage");
    static_assert(std::is_base_of_v<TReciveMessage, TReciveFilter>, "TReciveFilter must be a kind of TReciveMessage");
    static_assert(std::is_polymorphic_v<TReciveMessage>, "received messages are told apart by their dynamic type");

public:
    using BaseConnection = IDataConnection<std::shared_ptr<TMassage>, std::shared_ptr<TReciveMessage>>;

    /// An absent base connection raises `util::ArgumentNullException` ("baseConnection").
    explicit TypedMessageFilter(std::shared_ptr<BaseConnection> baseConnection)
        : _baseConnection(std::move(baseConnection)) {
        if (!_baseConnection) throw util::ArgumentNullException("baseConnection");
        _errorSubscription =
            _baseConnection->OnError().Subscribe([this](std::exception_ptr error) { _onError.Invoke(error); });
        _receiveSubscription =
            _baseConnection->OnDataReceived().Subscribe([this](std::shared_ptr<TReciveMessage> message) {
                if (auto filtered = std::dynamic_pointer_cast<TReciveFilter>(message)) {
                    _onDataReceived.Invoke(std::move(filtered));
                }
            });
    }

    ~TypedMessageFilter() override {
        _baseConnection->OnError().Unsubscribe(_errorSubscription);
        _baseConnection->OnDataReceived().Unsubscribe(_receiveSubscription);
    }

    TypedMessageFilter(const TypedMessageFilter&) = delete;
    TypedMessageFilter& operator=(const TypedMessageFilter&) = delete;

    /// Sends `data` through the base connection, then raises `OnDataSent` with it. An absent
    /// message raises `util::ArgumentNullException` ("data").
    void Send(std::shared_ptr<TFilter> data) override {
        if (!data) throw util::ArgumentNullException("data");
        _baseConnection->Send(data);
        _onDataSent.Invoke(std::move(data));
    }

    util::Event<std::exception_ptr>& OnError() override { return _onError; }
    util::Event<std::shared_ptr<TFilter>>& OnDataSent() override { return _onDataSent; }
    util::Event<std::shared_ptr<TReciveFilter>>& OnDataReceived() override { return _onDataReceived; }

private:
    std::shared_ptr<BaseConnection> _baseConnection;
    util::Event<std::exception_ptr> _onError;
    util::Event<std::shared_ptr<TFilter>> _onDataSent;
    util::Event<std::shared_ptr<TReciveFilter>> _onDataReceived;
    typename util::Event<std::exception_ptr>::SubscriptionId _errorSubscription = 0;
    typename util::Event<std::shared_ptr<TReciveMessage>>::SubscriptionId _receiveSubscription = 0;
};

}  // namespace http
