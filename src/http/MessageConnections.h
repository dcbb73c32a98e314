#pragma once

#include <exception>

#include "util/Event.h"

namespace http {

/// Something that reports errors of its own as they happen.
class IErrorSource {
public:
    virtual ~IErrorSource() = default;
    /// Raised with each error.
    virtual util::Event<std::exception_ptr>& OnError() = 0;
};

/// Sends data one piece at a time.
template <class TData>
class IDataSender : public virtual IErrorSource {
public:
    virtual void Send(TData data) = 0;
    /// Raised with each piece once it was sent.
    virtual util::Event<TData>& OnDataSent() = 0;
};

/// Receives data one piece at a time.
template <class TData>
class IDataReceiver : public virtual IErrorSource {
public:
    /// Raised with each piece received.
    virtual util::Event<TData>& OnDataReceived() = 0;
};

/// Both ends of a message connection: sends `TSendData`, receives `TResiveData`.
template <class TSendData, class TResiveData>
class IDataConnection : public IDataSender<TSendData>, public IDataReceiver<TResiveData> {};

/// A message together with the identifier that pairs a response with its request.
template <class TId, class TResivedData>
struct IDResponseEventArgs {
    TId id;
    TResivedData data;
};

/// A connection whose messages are requests and responses tagged with identifiers: either side
/// may ask, and answers carry the identifier of what they answer.
template <class TId, class TSendData, class TResiveData>
class IRequestResponseConnection {
public:
    using EventArgs = IDResponseEventArgs<TId, TResiveData>;

    virtual ~IRequestResponseConnection() = default;
    /// Raised with each response the other side sends.
    virtual util::Event<EventArgs>& OnResponse() = 0;
    /// Raised with each request the other side sends.
    virtual util::Event<EventArgs>& OnRequest() = 0;
    virtual void SendRequest(TSendData data, TId requestId) = 0;
    virtual void SendResponse(TSendData data, TId responseId) = 0;
};

/// Hands out identifiers for requests.
template <class TId>
class IRequestIdGenerator {
public:
    virtual ~IRequestIdGenerator() = default;
    virtual TId GetId() = 0;
};

}  // namespace http
