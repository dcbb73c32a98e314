// Requests per second of `http::WebRequestConnection` posting small logs to the local log service
// on loopback with N requests in flight, against plain libcurl (a multi handle with N reused easy
// handles) doing the same posts in the same run. One op is a batch of posts that all got 200.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/net/WebRequestSystem.h"
#include "http/HttpContent.h"
#include "http/HttpRequest.h"
#include "http/WebRequestConnection.h"
#include "services/LogServer.h"
#include "support/TempFolder.h"
#include "tasks/Tasks.h"

namespace {

constexpr int PostsPerOp = 200;
const std::string Body = "{}\n\nNullReferenceException: boom\n  at Race.Update ()\n";

// A running log service for one benchmark run. The destructor stops the server before any member
// is destroyed, and the folder is declared first so that it outlives the server using it.
struct Service {
    testsupport::TempFolder data{"ovandrel-bench-logservice"};
    std::optional<services::LogServer> server;
    std::string url;
    Service() {
        services::LogSettings settings;
        settings.dataDir = data.Path();
        server.emplace(settings);
        server->Start();
        url = server->AddLogUrl() + "?v=2&project=ZuqOvandrel&type=Error";
    }
    ~Service() { server->Stop(); }
};

// Keeps up to the argument's number of posts pending in slots and refills a slot as soon as its
// answer is seen.
void BM_LogPost_WebRequestConnection(benchmark::State& state) {
    const auto inFlight = static_cast<std::size_t>(state.range(0));
    engine::ConsoleLog::SetEcho(false);
    Service service;
    std::int64_t posts = 0, failed = 0;
    {
        engine::WebRequestSystem system;
        engine::WebRequestSystem::Scope scope(system);
        http::WebRequestConnection connection;
        // An empty slot has no post pending.
        std::vector<std::optional<tasks::IKiwoTask<http::HttpResponsePtr>>> slots(inFlight);
        const auto post = [&] {
            auto request = std::make_shared<http::HttpRequest>(http::HttpMethod::Post(), service.url);
            request->Content = http::HttpContent::FromText(Body);
            return connection.RegisterRequest(request, tasks::CancellationToken::None());
        };
        for (auto _ : state) {
            // With 8 slots, 8 posts start here and each finished one starts another until 200 have
            // started. The rest then drain, so every op begins and ends with nothing in flight.
            int started = 0, done = 0;
            for (auto& slot : slots) {
                if (started < PostsPerOp) {
                    slot = post();
                    ++started;
                }
            }
            while (done < PostsPerOp) {
                system.Wait(10);
                system.Poll();
                for (auto& slot : slots) {
                    if (!slot || slot->Status() == tasks::KiwoTaskStatus::Pending) continue;
                    // The result is read only once the task has resolved. A failed post still
                    // counts as done, otherwise the batch would never end.
                    if (slot->Status() != tasks::KiwoTaskStatus::Resolved || slot->Result()->StatusCode != 200) ++failed;
                    ++done;
                    // Emptied before the refill, so that once all 200 have started the slot stays
                    // empty and its answer is not counted again.
                    slot.reset();
                    if (started < PostsPerOp) {
                        slot = post();
                        ++started;
                    }
                }
            }
            posts += PostsPerOp;
        }
    }
    engine::ConsoleLog::SetEcho(true);
    if (failed != 0) state.SkipWithError("a post did not get 200");
    state.SetItemsProcessed(posts);
}
// Much of an op is spent waiting for answers, which CPU time would miss, so the rates are based on
// wall-clock time.
BENCHMARK(BM_LogPost_WebRequestConnection)->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reports every byte as consumed, since libcurl fails the transfer on any other count. Without a
// callback it would write the answers to standard output.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// The same sliding window as above, with an easy handle in the place of a slot.
void BM_LogPost_CurlMulti(benchmark::State& state) {
    const auto inFlight = static_cast<std::size_t>(state.range(0));
    Service service;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLM* multi = curl_multi_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
    std::vector<CURL*> easies(inFlight);
    // Options are set once and survive removal from the multi handle, so a refill only has to add
    // the handle again.
    for (CURL*& easy : easies) {
        easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, service.url.c_str());
        // libcurl keeps this pointer without copying the text, so the body must outlive the
        // transfers.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, Body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(Body.size()));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Discard);
    }
    std::int64_t posts = 0, failed = 0;
    for (auto _ : state) {
        int started = 0, done = 0;
        for (CURL* easy : easies) {
            if (started < PostsPerOp) {
                curl_multi_add_handle(multi, easy);
                ++started;
            }
        }
        while (done < PostsPerOp) {
            int running = 0;
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                // The handle and the result are taken from the message before the removal below,
                // which invalidates it.
                CURL* easy = message->easy_handle;
                long status = 0;
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
                if (message->data.result != CURLE_OK || status != 200) ++failed;
                ++done;
                // A finished handle stays attached until removed, and it must be detached before
                // it can be added for another post.
                curl_multi_remove_handle(multi, easy);
                if (started < PostsPerOp) {
                    curl_multi_add_handle(multi, easy);
                    ++started;
                }
            }
            // Skipped after the last answer, so that no op ends with an idle wait of up to 10 ms.
            if (done < PostsPerOp) curl_multi_poll(multi, nullptr, 0, 10, nullptr);
        }
        posts += PostsPerOp;
    }
    // Every handle was already removed from the multi handle when its post finished. The header
    // list is freed after the handles that point to it.
    for (CURL* easy : easies) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    curl_multi_cleanup(multi);
    if (failed != 0) state.SkipWithError("a post did not get 200");
    state.SetItemsProcessed(posts);
}
BENCHMARK(BM_LogPost_CurlMulti)->Arg(1)->Arg(2)->Arg(4)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
