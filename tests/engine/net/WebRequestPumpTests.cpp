/*
 * Sends one request to a loopback server and lets engine frames, not the test, drive it to
 * completion. While the WebRequestPump exists its system is the current one, so a request created
 * without naming a system goes through it. Destroying the pump brings the earlier system back.
 */
#include <gtest/gtest.h>

#include <httplib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestPump.h"
#include "engine/net/WebRequestSystem.h"
#include "support/LoopbackServer.h"

namespace engine {
namespace {

TEST(WebRequestPump, RequestsCompleteOnTheMainThreadDuringFramesUntilThePumpEnds) {
    testsupport::LoopbackServer http;
    http.Server().Get("/config", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"ident": "config"})", "application/json");
    });
    ASSERT_TRUE(http.Start());

    {
        Engine engine;
        // Taken before the pump exists, so that the last check can compare against it.
        WebRequestSystem& fallback = WebRequestSystem::Current();
        auto webRequests = std::make_unique<WebRequestPump>(engine);
        WebRequestSystem* system = &webRequests->System();
        EXPECT_EQ(&WebRequestSystem::Current(), system);
        // Wait for the network a little each frame instead of spinning through simulated frames.
        const auto wait = engine.InputHook().Add([&] { system->Wait(2); });
        const auto request = WebRequest::Create(http.Url("/config"), "GET");
        // Stays -1 until the handler stores a frame count, which is at least 0.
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

        // The hook calls through `system`, which comes from the pump, so it has to go before the
        // pump does and before further frames run.
        engine.InputHook().Remove(wait);
        // Without the pump the frames go on, and requests go through the fallback system.
        webRequests.reset();
        engine.RunFrames(3);
        EXPECT_EQ(&WebRequestSystem::Current(), &fallback);
    }
}

}  // namespace
}  // namespace engine
