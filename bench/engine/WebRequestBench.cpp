// Sequential loopback GETs through engine::WebRequest next to plain libcurl, against the same
// cpp-httplib server in the same run. Every variant keeps its connection alive between GETs:
// ours through the multi handle's connection cache, the plain ones through a reused easy handle
// or a reused multi handle.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/net/WebRequest.h"
#include "engine/net/WebRequestSystem.h"

namespace {

constexpr int GetsPerIteration = 1000;

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

/// One cpp-httplib server on an ephemeral loopback port for the whole run, answering with a
/// configuration-sized JSON document.
class LoopbackServer {
public:
    static LoopbackServer& Instance() {
        static LoopbackServer server;
        return server;
    }

    const std::string& Url() const { return _url; }
    std::size_t BodySize() const { return _body.size(); }

private:
    LoopbackServer() {
        _body = R"({"version":3,"values":{)";
        for (int i = 0; i < 60; ++i) _body += "\"key" + std::to_string(i) + "\":" + std::to_string(i * 17) + ",";
        _body += R"("last":true}})";
        _server.set_tcp_nodelay(true);
        _server.set_keep_alive_max_count(1'000'000);
        _server.Get("/config", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(_body, "application/json");
        });
        const int port = _server.bind_to_any_port("127.0.0.1");
        if (port <= 0) throw std::runtime_error("Could not bind the loopback server");
        _url = "http://127.0.0.1:" + std::to_string(port) + "/config";
        _thread = std::thread([this] { _server.listen_after_bind(); });
        while (!_server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        WarmUp();
    }

    /// Gets the server's worker threads and the first connection going, so that the benchmark
    /// that happens to run first does not pay for them.
    void WarmUp() const {
        CURL* handle = curl_easy_init();
        std::string body;
        curl_easy_setopt(handle, CURLOPT_URL, _url.c_str());
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
        for (int i = 0; i < 200; ++i) {
            body.clear();
            curl_easy_perform(handle);
        }
        curl_easy_cleanup(handle);
    }

    ~LoopbackServer() {
        _server.stop();
        _thread.join();
    }

    httplib::Server _server;
    std::thread _thread;
    std::string _url;
    std::string _body;
};

void Finish(benchmark::State& state, std::size_t failures) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * GetsPerIteration);
    if (failures > 0) state.SkipWithError("some GETs failed");
}

/// Ours: create, send, poll until done (waiting on the sockets between polls), next.
void BM_WebRequest_SequentialGets(benchmark::State& state) {
    const LoopbackServer& server = LoopbackServer::Instance();
    engine::WebRequestSystem system;
    std::size_t failures = 0;
    for (auto _ : state) {
        for (int i = 0; i < GetsPerIteration; ++i) {
            const auto request = engine::WebRequest::Create(server.Url(), "GET", system);
            request->Send();
            while (!request->IsDone()) {
                system.Poll();
                if (!request->IsDone()) system.Wait(100);
            }
            if (request->ResponseCode() != 200 || request->DownloadedBytes().size() != server.BodySize()) ++failures;
        }
    }
    Finish(state, failures);
}

/// Plain libcurl, easy interface, one easy handle reused for every GET (its connection stays
/// open between GETs).
void BM_CurlEasyReusedHandle_SequentialGets(benchmark::State& state) {
    const LoopbackServer& server = LoopbackServer::Instance();
    CURL* handle = curl_easy_init();
    std::string body;
    curl_easy_setopt(handle, CURLOPT_URL, server.Url().c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    std::size_t failures = 0;
    for (auto _ : state) {
        for (int i = 0; i < GetsPerIteration; ++i) {
            body.clear();
            long code = 0;
            if (curl_easy_perform(handle) != CURLE_OK ||
                curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK || code != 200 ||
                body.size() != server.BodySize()) {
                ++failures;
            }
        }
    }
    curl_easy_cleanup(handle);
    Finish(state, failures);
}

/// Plain libcurl, multi interface, the way ours drives it: one multi handle (and its connection
/// cache) for the run, a fresh easy handle per GET.
void BM_CurlMultiFreshHandle_SequentialGets(benchmark::State& state) {
    const LoopbackServer& server = LoopbackServer::Instance();
    CURLM* multi = curl_multi_init();
    std::string body;
    std::size_t failures = 0;
    for (auto _ : state) {
        for (int i = 0; i < GetsPerIteration; ++i) {
            body.clear();
            CURL* handle = curl_easy_init();
            curl_easy_setopt(handle, CURLOPT_URL, server.Url().c_str());
            curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &AppendBody);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
            curl_multi_add_handle(multi, handle);
            CURLcode result = CURLE_OK;
            for (bool done = false; !done;) {
                int running = 0;
                curl_multi_perform(multi, &running);
                int left = 0;
                while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
                    if (message->msg == CURLMSG_DONE) {
                        result = message->data.result;
                        done = true;
                    }
                }
                if (!done) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
            }
            long code = 0;
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
            if (result != CURLE_OK || code != 200 || body.size() != server.BodySize()) ++failures;
            curl_multi_remove_handle(multi, handle);
            curl_easy_cleanup(handle);
        }
    }
    curl_multi_cleanup(multi);
    Finish(state, failures);
}

}  // namespace

BENCHMARK(BM_WebRequest_SequentialGets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlEasyReusedHandle_SequentialGets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CurlMultiFreshHandle_SequentialGets)->Unit(benchmark::kMillisecond);
