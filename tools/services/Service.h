#pragma once

#include <string>

namespace httplib {
class Server;
}

namespace services {

/// One service of the local development server: a set of endpoints registered on the shared
/// HTTP server of a `ServiceHost`.
class IService {
public:
    /// Disposes the service.
    virtual ~IService() = default;

    /// A short name for messages ("config", for one).
    virtual std::string Name() const = 0;
    /// Adds the service's routes to `server`; called once each time the host starts.
    virtual void Register(httplib::Server& server) = 0;
    /// Called by the host right after it starts listening.
    virtual void Started() {}
    /// Called by the host before it stops, so requests that wait (a slow answer) end at once.
    virtual void Stopping() {}
};

}  // namespace services
