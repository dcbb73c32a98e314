/*
 * Starts a ServiceHost with only the EulaService for each table row, sends one request over
 * loopback and compares the status, plus the page itself when 200 is expected. The port is read
 * after Start, and the host is stopped at the end of the row.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>

#include "services/EulaService.h"
#include "services/ServiceHost.h"

namespace services {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

struct EulaRequest {
    const char* method;
    const char* path;
    int status;
};

class EulaServiceTest : public ::testing::TestWithParam<EulaRequest> {};

TEST_P(EulaServiceTest, ServesThePageOnLoopbackToGetsOnly) {
    const EulaRequest& request = GetParam();
    ServiceHost host;
    host.Add(std::make_shared<EulaService>());
    host.Start();
    httplib::Client client(ServiceHost::LoopbackAddress, host.Port());
    client.set_read_timeout(2s);
    // Copied into a string so that == compares the text and not the pointers.
    const std::string method = request.method;
    // Anything other than GET or POST is sent as DELETE, so a row with a new method needs its own
    // branch here.
    const auto answer = method == "GET"    ? client.Get(request.path)
                        : method == "POST" ? client.Post(request.path, "x", "text/plain")
                                           : client.Delete(request.path);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, request.status);
    if (request.status == 200) {
        EXPECT_THAT(answer->get_header_value("Content-Type"), HasSubstr("text/html"));
        EXPECT_THAT(answer->body, HasSubstr(std::string("<h1>") + EulaService::Title + "</h1>"));
    }
    host.Stop();
}

// The trailing slash is optional, a longer path is 404, and a wrong method on the known path is
// 405.
INSTANTIATE_TEST_SUITE_P(Requests, EulaServiceTest,
                         ::testing::Values(EulaRequest{"GET", "/en/eula/", 200}, EulaRequest{"GET", "/en/eula", 200},
                                           EulaRequest{"GET", "/en/eula/other", 404},
                                           EulaRequest{"POST", "/en/eula/", 405},
                                           EulaRequest{"DELETE", "/en/eula/", 405}));

}  // namespace
}  // namespace services
