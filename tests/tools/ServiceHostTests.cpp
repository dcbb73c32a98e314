/*
 * Starts ServiceHost objects on loopback and checks how they choose a port, pass requests to their
 * services, stop, restart and refuse bad input. PingService is the probe: its routes show that
 * requests arrive, and its counters show how often the host called each hook. Connects and GetBody
 * look at the host from outside, as a client would. The order the tests rely on is Add, then
 * Start, then Stop; while a host runs, Add and a second Start raise ServiceError, and a Start
 * after a Stop registers the services anew.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "services/ConfigService.h"
#include "services/ServiceErrors.h"
#include "services/ServiceHost.h"

namespace services {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

/// Whether a TCP connection to 127.0.0.1:`port` is accepted.
bool Connects(int port) {
    const int socketId = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socketId < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port and address must be in network byte order, hence htons here and htonl above.
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // Kept in a variable so that the socket is closed on both outcomes. A bare connection is
    // enough to tell whether anything listens, without an HTTP answer.
    const bool connected = ::connect(socketId, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(socketId);
    return connected;
}

/// A service with one route, `/ping`, that counts its registrations and stops.
class PingService final : public IService {
public:
    std::string Name() const override { return "ping"; }
    void Register(httplib::Server& server) override {
        ++registrations;
        server.Get("/ping", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("pong", "text/plain");
        });
        // Answers with the length of the body it received and counts the call, so a test can tell
        // whether a body got as far as a service. The handler keeps `this`, so the service must
        // outlive the server's use of it.
        server.Post("/size", [this](const httplib::Request& request, httplib::Response& response) {
            ++posts;
            response.set_content(std::to_string(request.body.size()), "text/plain");
        });
    }
    void Started() override { ++starts; }
    void Stopping() override { ++stops; }

    // Atomic because handlers run on the server's threads while the test reads the counters from
    // its own.
    std::atomic<int> registrations{0};
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> posts{0};
};

// Without an answer it returns a text with the transport error, so a failed comparison shows the
// cause. In that case `status` keeps its old value.
std::string GetBody(int port, const std::string& target, int* status = nullptr) {
    httplib::Client client("127.0.0.1", port);
    client.set_connection_timeout(2s);
    client.set_read_timeout(2s);
    const auto result = client.Get(target);
    if (!result) return "<no answer: " + httplib::to_string(result.error()) + ">";
    if (status) *status = result->status;
    return result->body;
}

TEST(ServiceHost, PortZeroPicksAFreePortOnLoopback) {
    ServiceHost first;
    ServiceHost second(0);
    first.Add(std::make_shared<PingService>());
    second.Add(std::make_shared<PingService>());
    // No port is known before Start, even though the host exists.
    EXPECT_EQ(first.Port(), 0);
    first.Start();
    second.Start();
    EXPECT_TRUE(first.IsRunning());
    EXPECT_GT(first.Port(), 0);
    EXPECT_GT(second.Port(), 0);
    // Both hosts are running at this point, so the system cannot have given them the same port.
    EXPECT_NE(first.Port(), second.Port());
    // The request stays 0 after a real port has been picked; RequestedPort and Port answer
    // different questions.
    EXPECT_EQ(first.RequestedPort(), 0);
    EXPECT_EQ(first.BaseUrl(), "http://127.0.0.1:" + std::to_string(first.Port()));
    EXPECT_EQ(GetBody(first.Port(), "/ping"), "pong");
    EXPECT_EQ(GetBody(second.Port(), "/ping"), "pong");
}

TEST(ServiceHost, StopIsCleanAndFreesThePort) {
    auto ping = std::make_shared<PingService>();
    int port = 0;
    {
        ServiceHost host;
        host.Add(ping);
        host.Start();
        // Copied while the host runs, because Port() goes back to 0 on Stop and the number is
        // needed for the checks after it.
        port = host.Port();
        ASSERT_TRUE(Connects(port));
        host.Stop();
        EXPECT_FALSE(host.IsRunning());
        EXPECT_EQ(host.Port(), 0);
        EXPECT_FALSE(Connects(port));
        EXPECT_EQ(ping->stops, 1);
        host.Stop();  // again: nothing happens
        EXPECT_EQ(ping->stops, 1);
    }
    // The same port can be listened on again right away, by a new host on that fixed port.
    ServiceHost again(port);
    // The same service object moves on to a second host, the first having been destroyed at the
    // end of the block.
    again.Add(ping);
    again.Start();
    EXPECT_EQ(again.Port(), port);
    EXPECT_EQ(GetBody(port, "/ping"), "pong");
}

TEST(ServiceHost, RestartsAfterAStopWithItsServicesRegisteredAgain) {
    auto ping = std::make_shared<PingService>();
    ServiceHost host;
    host.Add(ping);
    host.Start();
    host.Stop();
    host.Start();
    // One registration for each Start: the routes have to be added again for the second run.
    EXPECT_EQ(ping->registrations, 2);
    EXPECT_EQ(ping->starts, 2);
    EXPECT_EQ(GetBody(host.Port(), "/ping"), "pong");
    EXPECT_THROW(host.Start(), ServiceError);
    EXPECT_THROW(host.Add(std::make_shared<PingService>()), ServiceError);
}

TEST(ServiceHost, ServesSeveralServicesOnOnePort) {
    ServiceHost host;
    host.Add(std::make_shared<PingService>());
    ConfigSettings settings;
    // A file that does not exist makes the service answer 500 with its own message. That proves
    // the request reached its route, since a path without a route gives 404.
    settings.configFile = "/nonexistent/ovandrel-answer.json";
    host.Add(std::make_shared<ConfigService>(settings));
    EXPECT_EQ(host.Services().size(), 2u);
    host.Start();
    int status = 0;
    EXPECT_EQ(GetBody(host.Port(), "/ping"), "pong");
    EXPECT_THAT(GetBody(host.Port(), "/prodconfig/download/?projectIdent=Ovandrel", &status),
                HasSubstr("Cannot read"));
    EXPECT_EQ(status, 500);
    EXPECT_EQ(GetBody(host.Port(), "/nothing-here", &status), "");
    EXPECT_EQ(status, 404);
}

TEST(ServiceHost, APortInUseRaisesAnError) {
    ServiceHost taken;
    taken.Add(std::make_shared<PingService>());
    taken.Start();
    // Building the host on a taken port is no error; the port is claimed in Start, which is where
    // the failure must appear.
    ServiceHost clash(taken.Port());
    try {
        clash.Start();
        ADD_FAILURE() << "started on a port in use";
    } catch (const ServiceError& error) {
        EXPECT_THAT(error.what(), HasSubstr(std::to_string(taken.Port())));
    }
    EXPECT_FALSE(clash.IsRunning());
    // The failed attempt must not disturb the host that already has the port.
    EXPECT_EQ(GetBody(taken.Port(), "/ping"), "pong");
}

TEST(ServiceHost, RejectsBadPortsAndNullServices) {
    // -1 and 65536 are the nearest values outside the range 0 to 65535.
    for (int port : {-1, 65536, 100000}) {
        // The object needs a name: `ServiceHost(port);` would declare a new variable called port
        // instead of passing the value.
        EXPECT_THROW(ServiceHost host(port), UsageError) << port;
    }
    ServiceHost host;
    EXPECT_THROW(host.Add(nullptr), UsageError);
}

TEST(ServiceHost, RunBlocksUntilStopFromAnotherThread) {
    ServiceHost host;
    host.Add(std::make_shared<PingService>());
    std::atomic<bool> returned{false};
    std::thread runner([&] {
        host.Run();
        returned = true;
    });
    // Run does not return while it serves, so the test polls until the host reports that it runs,
    // for 5 s at most.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!host.IsRunning() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(host.IsRunning());
    EXPECT_EQ(GetBody(host.Port(), "/ping"), "pong");
    // Gives Run time to return too early, which the next check would then notice.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(returned);
    host.Stop();
    // The flag is set after Run returns, which may be later than the return of Stop, so it is read
    // only after the join.
    runner.join();
    EXPECT_TRUE(returned);
}

TEST(ServiceHostLimits, ABodyPastTheLimitIsRefusedBeforeAnyServiceSeesIt) {
    ServiceHost host;
    auto ping = std::make_shared<PingService>();
    host.Add(ping);
    host.Start();
    httplib::Client client("127.0.0.1", host.Port());
    client.set_read_timeout(10s);
    client.set_write_timeout(10s);
    // A body of exactly the limit is still taken, and the echoed size shows that it arrived whole.
    const auto atLimit = client.Post("/size", std::string(ServiceHost::MaxRequestBodyBytes, 'x'), "text/plain");
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->status, 200);
    EXPECT_EQ(atLimit->body, std::to_string(ServiceHost::MaxRequestBodyBytes));
    const auto over = client.Post("/size", std::string(ServiceHost::MaxRequestBodyBytes + 1, 'x'), "text/plain");
    ASSERT_TRUE(over);
    EXPECT_EQ(over->status, 413);
    // The one post counted is the body at the limit; the larger one was answered without the
    // handler being called.
    EXPECT_EQ(ping->posts, 1);
}

}  // namespace
}  // namespace services
