/*
 * Runs the headless game in this process against a loopback log server and checks what becomes of
 * its console messages. A test starts the program, logs through the static console log, runs
 * frames until the sender is idle, then compares three views: the sender's counters, the console
 * lines the fixture captured and the logs the server stored. Startup may itself log or send, so
 * the tests on the game's own sender mostly compare against counts taken just before logging.
 * Failure cases also check that a failed send produces no console line and no second send.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/Arguments.h"
#include "app/LocalServiceGame.h"
#include "app/Program.h"
#include "composition/DIService.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "engine/net/WebRequestSystem.h"
#include "http/HttpSettings.h"
#include "http/WebRequestConnection.h"
#include "remotelog/UserIdUtils.h"
#include "remotelog/VantixEndpoints.h"
#include "remotelog/VantixService.h"
#include "services/LogServer.h"
#include "services/LogService.h"
#include "services/LogStore.h"
#include "services/ServicesOptions.h"
#include "support/ClosedPort.h"
#include "support/TempFolder.h"

namespace app {
namespace {

using namespace std::chrono_literals;
using engine::ConsoleLog;
using engine::LogType;
using remotelog::VantixService;

/// The game run headless in this process with its remote log sent to the local log service on
/// loopback, whichever kind of build this is.
class RemoteLogPath : public LocalServiceGame<services::LogServer, services::LogSettings, remotelog::VantixEndpoints> {
protected:
    RemoteLogPath() : LocalServiceGame("ovandrel-remote-log-service", "ovandrel-remote-log-game") {
        // Subscribing before any program exists means startup lines are captured too, hence the
        // `linesBefore` baselines in the tests.
        _lineSubscription = ConsoleLog::MessageReceived().Subscribe(
            [this](const std::string& message, const std::string& trace, LogType type) {
                _lines.push_back({message, trace, type});
            });
    }

    ~RemoteLogPath() override {
        // The console event is static and outlives the fixture; a handler left subscribed would
        // write to a destroyed `_lines`.
        ConsoleLog::MessageReceived().Unsubscribe(_lineSubscription);
    }

    struct Line {
        std::string message, trace;
        LogType type;
    };

    /// Starts the program and loads its first scene; frames wait briefly for the network.
    VantixService& StartGame() {
        // `emplace` also ends a program that is still running, so references taken from an earlier
        // start must not be used afterwards.
        _program.emplace(ParseArguments({"--headless", "--data-dir", _gameData.Path().string()}));
        _program->LoadFirstScene();
        // Without this wait, headless frames could use up the frame limit of `RunUntilIdle` before
        // an answer arrives.
        _program->Engine().InputHook().Add([] { engine::WebRequestSystem::Current().Wait(2); });
        composition::DIService* root = _program->RootService();
        if (!root || !root->RootContainer()) throw std::logic_error("the game has no root container");
        return root->RootContainer()->Locate<VantixService>();
    }

    /// Runs frames until `service` has nothing under way or waiting.
    bool RunUntilIdle(const VantixService& service) {
        // Both counts are needed: a message still queued has no request yet, so `InFlight()` alone
        // could be 0 too early. The result is false when the frame limit is reached first.
        return _program->Engine().RunUntil([&] { return service.InFlight() == 0 && service.Queued() == 0; }, 5'000);
    }

    std::vector<services::StoredLog> Stored() { return _server->Service().Store().Find({}); }

    std::vector<Line> _lines;
    ConsoleLog::MessageEvent::SubscriptionId _lineSubscription = 0;
};

TEST_F(RemoteLogPath, TheServiceStoresTheGamesErrorsWarningsAndExceptionsInTheClientsWireForm) {
    VantixService& vantix = StartGame();
    _program->RunFrame();
    // The index of the first line logged below: the error lands at `linesBefore`, the warning at
    // +1, the exception at +2 and the plain line at +3.
    const std::size_t linesBefore = _lines.size();
    const std::size_t sentBefore = vantix.Statistics().Sent;
    // The leading line break makes the first line empty, so the type has to come from the second.
    // The warning below covers `&` on the wire and a line ended by `\r\n`.
    ConsoleLog::Error("\nThe race could not start\nno track");
    ConsoleLog::Warning("Slow frame: 40 ms & more\r\ndetails");
    ConsoleLog::Exception(std::make_exception_ptr(std::runtime_error("it broke")), "While loading");
    ConsoleLog::Info("plain line");
    ASSERT_TRUE(RunUntilIdle(vantix));
    // Further frames give a late or repeated send the chance to show up in the counters.
    _program->Engine().RunFrames(10);
    EXPECT_EQ(vantix.Statistics().Sent - sentBefore, 3u);
    EXPECT_EQ(vantix.Statistics().Failed, 0u);

    ASSERT_EQ(_lines.size() - linesBefore, 4u);
    // The console composes the exception's message, so its expected type is cut from the captured
    // line. If there is no line break, `find` gives `npos` and `substr` keeps the whole message.
    const Line& exception = _lines[linesBefore + 2];
    struct Expected {
        std::string logType, type;
        const Line& line;
    };
    // The entries refer to elements of `_lines`, so nothing may be logged while they are in use: a
    // growing vector would move those elements.
    const std::vector<Expected> expected{
        {"Error", "The race could not start", _lines[linesBefore]},
        {"Warning", "Slow frame: 40 ms & more", _lines[linesBefore + 1]},
        {"Exception", exception.message.substr(0, exception.message.find('\n')), exception},
    };
    std::vector<services::StoredLog> stored = Stored();
    ASSERT_EQ(stored.size(), expected.size()) << "the plain line is not forwarded";
    const std::string uid = remotelog::UserIdUtils::UserId();
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.logType);
        // Logs are matched by their last header value, the log type, so the order in which the
        // server stored them does not matter. The emptiness check must come first because `back()`
        // needs an element.
        const auto log = std::find_if(stored.begin(), stored.end(), [&](const services::StoredLog& s) {
            return !s.header.empty() && s.header.back().second == e.logType;
        });
        ASSERT_NE(log, stored.end());
        EXPECT_EQ(log->project, "ZuqOvandrel");
        EXPECT_EQ(log->type, e.type) << "the first non-empty line";
        EXPECT_EQ(log->uid, uid);
        EXPECT_FALSE(uid.empty());
        EXPECT_EQ(log->version, "") << "the game sends no version";
        const services::LogHeader header{{"build", std::string(engine::ApplicationInfo::Version())},
                                         {"platform", std::string(engine::ApplicationInfo::Platform())},
                                         {"logtype", e.logType}};
        EXPECT_EQ(log->header, header) << "the uid goes in the query only";
        // The text keeps the whole message, including the leading line break and the `\r\n` that
        // the type leaves out.
        EXPECT_EQ(log->text, e.line.message + "\n" + e.line.trace);
    }
}

TEST_F(RemoteLogPath, AFailedSendEndsOnceAndIsNeitherStoredNorForwardedAgain) {
    struct Case {
        const char* name;
        std::optional<services::LogMode> mode;  // none: no service at all
    };
    const std::vector<Case> cases{
        {"error500", services::LogMode::Error500},
        {"drop", services::LogMode::Drop},
        {"no service", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mode) {
            // Lets a case that needs the server follow one that stopped it, whatever the order of
            // the list.
            if (!_server->IsRunning()) _server->Start();
            _server->SetMode(*c.mode);
        } else {
            _server->Stop();
        }
        // Both addresses are set, so the kind of build makes no difference, and they are set
        // before the program starts.
        _endpoints.Development = _endpoints.Production =
            c.mode ? _server->BaseUrl() : "http://127.0.0.1:" + std::to_string(testsupport::ClosedPort());
        VantixService& vantix = StartGame();
        _program->RunFrame();
        const std::size_t linesBefore = _lines.size();
        // `auto` makes a copy, so the baseline stays put while the sender goes on counting.
        const auto before = vantix.Statistics();
        ConsoleLog::Error("the only error");
        ASSERT_TRUE(RunUntilIdle(vantix));
        _program->Engine().RunFrames(20);
        EXPECT_EQ(vantix.Statistics().Sent - before.Sent, 1u) << "sent once, not again";
        EXPECT_EQ(vantix.Statistics().Failed - before.Failed, 1u);
        EXPECT_EQ(vantix.Statistics().Delivered, before.Delivered);
        EXPECT_EQ(vantix.InFlight() + vantix.Queued(), 0u);
        // A failure logged as an error would itself be forwarded, fail again and keep the sender
        // busy for as long as the service is down.
        EXPECT_EQ(_lines.size() - linesBefore, 1u) << "the failure logs nothing";
        _program.reset();
        if (c.mode) {
            EXPECT_TRUE(Stored().empty());
        }
    }
}

TEST_F(RemoteLogPath, ASlowAnswerEndsWithTheRequestTimeoutOrTheGamesEndWithNothingLeft) {
    _server->SetMode(services::LogMode::Slow);
    // Far longer than the one-second timeout below, so only the timeout can end that request.
    _server->SetDelay(20s);
    VantixService& game = StartGame();
    _program->RunFrame();

    // A sender whose requests end after a second: the send fails once and nothing follows.
    {
        // This sender listens to the console beside the game's own, so the one error below is sent
        // by both. The block destroys it while the program is still running.
        VantixService timed(_server->AddLogUrl(), std::make_shared<http::WebRequestConnection>(http::HttpSettings(1s)));
        const std::size_t linesBefore = _lines.size();
        ConsoleLog::Error("an error while the service is slow");
        ASSERT_TRUE(RunUntilIdle(timed));
        EXPECT_EQ(timed.Statistics().Sent, 1u);
        EXPECT_EQ(timed.Statistics().Failed, 1u);
        EXPECT_EQ(timed.Statistics().Delivered, 0u);
        _program->Engine().RunFrames(20);
        EXPECT_EQ(timed.Statistics().Sent, 1u) << "not sent again";
        EXPECT_EQ(_lines.size() - linesBefore, 1u) << "the failure logs nothing";
    }
    // The game's own sender has no request timeout: its send is still under way, and ending the
    // game cancels it without waiting for the answer.
    EXPECT_EQ(game.InFlight(), 1u);
    EXPECT_EQ(game.Statistics().Failed + game.Statistics().Delivered, 0u);
    _program.reset();
    _server->Stop();
    EXPECT_FALSE(_server->IsRunning());
}

TEST(RemoteLogPathDefaults, ADevelopmentBuildSendsToWhereTheLocalServicesListenByDefault) {
    const services::ServicesOptions defaults;
    // The two defaults are defined separately; changing the port on one side only fails here.
    EXPECT_EQ(remotelog::VantixEndpoints::DefaultDevelopment, "http://127.0.0.1:" + std::to_string(defaults.port));
}

}  // namespace
}  // namespace app
