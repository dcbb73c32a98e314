// What forwarding one console error to the remote log costs the main thread: the console's own
// work alone (with nobody listening it takes no stack trace), with one subscriber that does nothing
// (the console now takes the stack trace), then with the remote log service subscribed. The service's
// transport holds every send unanswered while the timed errors are logged, so no network and no
// answer handling is in the measure; between batches, with the timer stopped, the held sends are
// answered so the next batch finds free sends again and is formatted and handed over, not queued.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/ConsoleLog.h"
#include "http/HttpRequest.h"
#include "http/HttpResponse.h"
#include "http/IRequestResponseManager.h"
#include "remotelog/VantixService.h"
#include "support/TempFolder.h"
#include "tasks/KiwoTaskCompletionSource.h"

namespace {

/// Keeps every request with its pending answer until `AnswerAll`.
class HoldingHttpManager : public http::IRequestResponseManager<http::HttpRequest, http::HttpResponse> {
public:
    tasks::IKiwoTask<http::HttpResponsePtr> RegisterRequest(http::HttpRequestPtr request,
                                                            tasks::CancellationToken) override {
        _held.push_back({std::move(request), {}});
        ++Received;
        return _held.back().answer.ResultTask();
    }
    void CancelAllRequests() override {}

    /// Answers every held request with 200.
    void AnswerAll() {
        std::vector<Held> held;
        held.swap(_held);
        for (Held& h : held) {
            auto response = std::make_shared<http::HttpResponse>();
            response->StatusCode = 200;
            response->RequestMessage = h.request;
            h.answer.SetValue(response);
        }
    }

    std::size_t Received = 0;

private:
    struct Held {
        http::HttpRequestPtr request;
        tasks::KiwoTaskCompletionSource<http::HttpResponsePtr> answer;
    };
    std::vector<Held> _held;
};

const std::string ErrorText = "\nThe race could not start: track 'Canyon 3' has no start line\nat RaceLoader.Load";

/// The baseline: the console error with nothing forwarding it.
void BM_ConsoleError_NotForwarded(benchmark::State& state) {
    engine::ConsoleLog::SetEcho(false);
    for (auto _ : state) {
        engine::ConsoleLog::Error(ErrorText);
    }
    engine::ConsoleLog::SetEcho(true);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleError_NotForwarded)->Unit(benchmark::kMicrosecond);

/// The console error handed to one subscriber that only counts it.
void BM_ConsoleError_CountingSubscriber(benchmark::State& state) {
    engine::ConsoleLog::SetEcho(false);
    std::int64_t seen = 0;
    const auto id = engine::ConsoleLog::MessageReceived().Subscribe(
        [&seen](const std::string&, const std::string& trace, engine::LogType) { seen += trace.empty() ? 0 : 1; });
    for (auto _ : state) {
        engine::ConsoleLog::Error(ErrorText);
    }
    engine::ConsoleLog::MessageReceived().Unsubscribe(id);
    engine::ConsoleLog::SetEcho(true);
    if (seen != static_cast<std::int64_t>(state.iterations())) state.SkipWithError("an error came without its stack");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConsoleError_CountingSubscriber)->Unit(benchmark::kMicrosecond);

/// The console error forwarded by the remote log: per op one error, in batches of as many errors
/// as the service sends at once.
void BM_ConsoleError_ForwardedToRemoteLog(benchmark::State& state) {
    engine::ConsoleLog::SetEcho(false);
    // The service keeps the user id in the application's data folder.
    testsupport::TempFolder data{"ovandrel-bench-remotelog"};
    engine::ApplicationInfo::SetDataFolder(data.Path());
    auto transport = std::make_shared<HoldingHttpManager>();
    std::int64_t errors = 0;
    {
        remotelog::VantixService service("http://127.0.0.1:9/addlog", transport);
        constexpr std::size_t batch = remotelog::VantixService::MaxInFlight;
        for (auto _ : state) {
            for (std::size_t i = 0; i < batch; ++i) engine::ConsoleLog::Error(ErrorText);
            errors += static_cast<std::int64_t>(batch);
            state.PauseTiming();
            transport->AnswerAll();
            state.ResumeTiming();
        }
        const auto& counters = service.Statistics();
        if (counters.Sent != static_cast<std::size_t>(errors) || counters.Dropped != 0 || service.Queued() != 0) {
            state.SkipWithError("not every error was handed to the transport at once");
        }
        if (transport->Received != static_cast<std::size_t>(errors)) state.SkipWithError("sends are missing");
    }
    engine::ApplicationInfo::SetDataFolder({});
    engine::ConsoleLog::SetEcho(true);
    state.SetItemsProcessed(errors);
}
BENCHMARK(BM_ConsoleError_ForwardedToRemoteLog)->Unit(benchmark::kMicrosecond);

}  // namespace
