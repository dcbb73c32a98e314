#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestPump.h"
#include "engine/net/WebRequestSystem.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

TEST(WebRequestPump, RequestsCompleteOnTheMainThreadDuringFramesUntilThePumpEnds) {
    httplib::Server server;
    server.Get("/config", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"ident": "config"})", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(1ms);

    {
        Engine engine;
        WebRequestSystem& fallback = WebRequestSystem::Current();
        auto webRequests = std::make_unique<WebRequestPump>(engine);
        WebRequestSystem* system = &webRequests->System();
        EXPECT_EQ(&WebRequestSystem::Current(), system);
        // Wait for the network a little each frame instead of spinning through simulated frames.
        const auto wait = engine.InputHook().Add([&] { system->Wait(2); });
        const auto request = WebRequest::Create("http://127.0.0.1:" + std::to_string(port) + "/config", "GET");
        std::int64_t completedInFrame = -1;
        std::thread::id completedOn;
        request->OnCompleted([&](WebRequest&) {
            completedInFrame = engine.Frames().FrameCount();
            completedOn = std::this_thread::get_id();
        });
        request->Send();
        EXPECT_EQ(completedInFrame, -1) << "nothing completes outside a frame";
        ASSERT_TRUE(engine.RunUntil([&] { return request->IsDone(); }, 5'000));
        EXPECT_GE(completedInFrame, 0);
        EXPECT_EQ(completedOn, std::this_thread::get_id());
        EXPECT_EQ(request->ResponseCode(), 200);
        EXPECT_EQ(request->DownloadedText(), R"({"ident": "config"})");

        engine.InputHook().Remove(wait);
        // Without the pump the frames go on, and requests go through the fallback system.
        webRequests.reset();
        engine.RunFrames(3);
        EXPECT_EQ(&WebRequestSystem::Current(), &fallback);
    }
    server.stop();
    serving.join();
}

}  // namespace
}  // namespace engine
