// The event path of the analytics client: a typical game event built through the validated
// event's typed operations and written in its wire form, and a batch of 1,000 such events packed
// into messages, against nlohmann_json dumping ordered objects of the same events.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analytics/AnalyticsJsonWriter.h"
#include "analytics/KiwoAnalyticsBackend.h"
#include "analytics/ValidatedAnalyticsEvent.h"
#include "support/AllocationCounter.h"

namespace {

using analytics::AnalyticsEventPtr;
using analytics::ValidatedAnalyticsEvent;

constexpr int BatchSize = 1000;
constexpr std::int32_t MaxBatchMessageLength = 65536;

/// The frame-rate event of a running game, as its statistics build it: its own parameters, the
/// required ones, then the common ones of every event. `i` varies the numbers.
void Fill(ValidatedAnalyticsEvent& evt, int i) {
    using analytics::IntPostfixTypeLimit;
    using analytics::LongPostfixTypeLimit;
    using analytics::StringPostfixTypeLimit;
    evt.AddIntParameter("fps", 30 + i % 31, IntPostfixTypeLimit::ui8);
    evt.AddStringParameter("user_status", "payer", StringPostfixTypeLimit::Pd8);
    evt.SetRequiredParamerters("ZuqOvandrel", "Android", "1.4.2");
    evt.SetUid("3f6c1a9e0b2d4c7f8e5a6b1c2d3e4f50");
    evt.AddStringParameter("advertising_id", "9b2e7c4a-1d3f-4e5a-8b6c-7d8e9f0a1b2c", StringPostfixTypeLimit::String);
    evt.AddStringParameter("payer", "1", StringPostfixTypeLimit::Pd8);
    evt.AddMoneyParameter("cash_paid", 4.99 + i % 7, analytics::MoneyPrecisions::CountSymbolsAfterDot_1);
    evt.SetRegDate(std::chrono::system_clock::time_point(std::chrono::seconds(1766534400 + i)));
    evt.SetVisits(12 + i % 100);
    evt.AddStringParameter("last_played_level_name", "Level_two", StringPostfixTypeLimit::Pd16);
    evt.AddLongParameter("last_played_level_id", 2 + i % 40, LongPostfixTypeLimit::ui32);
}

std::shared_ptr<ValidatedAnalyticsEvent> MakeEvent(int i) {
    auto evt = std::make_shared<ValidatedAnalyticsEvent>("fps_count");
    Fill(*evt, i);
    return evt;
}

/// The ordered JSON object of an event's parameters, as nlohmann_json would be given it.
nlohmann::ordered_json ToJson(const analytics::IAnalyticsEvent& evt) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const analytics::AnalyticsEventParameter& parameter : evt.EventParameters()) {
        const std::string name = parameter.Key() + parameter.Postfix();
        std::visit([&](const auto& value) { object[name] = value; }, parameter.Value());
    }
    return object;
}

/// One event built, validated and written per op; the buffer is kept from op to op, as a
/// message buffer is.
void BM_Event_BuildValidateSerialise(benchmark::State& state) {
    std::string out;
    out.reserve(4096);
    int i = 0;
    for (auto _ : state) {
        ValidatedAnalyticsEvent evt("fps_count");
        Fill(evt, i++);
        out.clear();
        analytics::AnalyticsJsonWriter::AppendEvent(out, evt.EventParameters());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    benchsupport::AllocationCounter counter;
    {
        ValidatedAnalyticsEvent evt("fps_count");
        Fill(evt, 0);
        out.clear();
        analytics::AnalyticsJsonWriter::AppendEvent(out, evt.EventParameters());
    }
    state.counters["allocs_per_event"] = static_cast<double>(counter.Count());
    state.counters["bytes_per_event"] = static_cast<double>(out.size());
}
BENCHMARK(BM_Event_BuildValidateSerialise);

/// The same event built and validated, not written: the share of the writer is the difference.
void BM_Event_BuildValidate(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        ValidatedAnalyticsEvent evt("fps_count");
        Fill(evt, i++);
        benchmark::DoNotOptimize(&evt);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Event_BuildValidate);

/// A built event written, nothing else.
void BM_Event_Serialise(benchmark::State& state) {
    const auto evt = MakeEvent(0);
    std::string out;
    out.reserve(4096);
    for (auto _ : state) {
        out.clear();
        analytics::AnalyticsJsonWriter::AppendEvent(out, evt->EventParameters());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Event_Serialise);

std::vector<AnalyticsEventPtr> Batch() {
    std::vector<AnalyticsEventPtr> events;
    for (int i = 0; i < BatchSize; ++i) events.push_back(MakeEvent(i));
    return events;
}

/// Every message of the batch, as the backend builds them, joined into one array text.
std::string JoinedMessages(const std::vector<AnalyticsEventPtr>& events) {
    analytics::KiwoAnalyticsBackend::MessageSequence messages(events, MaxBatchMessageLength);
    std::string joined;
    while (auto message = messages.Next()) {
        joined += joined.empty() ? "" : ",";
        joined.append(message->Data.begin() + 1, message->Data.end() - 1);
    }
    return "[" + joined + "]";
}

/// 1,000 built events packed into messages of at most 64 KiB (the bytes of every message).
void BM_Batch_CreateMessages(benchmark::State& state) {
    const std::vector<AnalyticsEventPtr> events = Batch();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        analytics::KiwoAnalyticsBackend::MessageSequence messages(events, MaxBatchMessageLength);
        while (auto message = messages.Next()) {
            bytes += static_cast<std::int64_t>(message->Data.size());
            benchmark::DoNotOptimize(message->Data.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * BatchSize);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Batch_CreateMessages)->Unit(benchmark::kMicrosecond);

/// nlohmann_json: ordered objects of the same 1,000 events, made before the run, dumped one by
/// one into one array text.
void BM_Batch_NlohmannDump(benchmark::State& state) {
    const std::vector<AnalyticsEventPtr> events = Batch();
    std::vector<nlohmann::ordered_json> objects;
    for (const AnalyticsEventPtr& evt : events) objects.push_back(ToJson(*evt));
    // The two sides write the same bytes.
    std::string check = "[";
    for (const auto& object : objects) check += (check.size() > 1 ? "," : "") + object.dump();
    check += "]";
    if (check != JoinedMessages(events)) state.SkipWithError("nlohmann_json wrote other bytes");
    std::int64_t bytes = 0;
    std::string out;
    out.reserve(MaxBatchMessageLength);
    for (auto _ : state) {
        out.clear();
        out += '[';
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (i > 0) out += ',';
            out += objects[i].dump();
        }
        out += ']';
        bytes += static_cast<std::int64_t>(out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * BatchSize);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Batch_NlohmannDump)->Unit(benchmark::kMicrosecond);

/// nlohmann_json from the events' parameters: each object made and dumped in the op, which is
/// what writing events with it would cost.
void BM_Batch_NlohmannBuildAndDump(benchmark::State& state) {
    const std::vector<AnalyticsEventPtr> events = Batch();
    std::int64_t bytes = 0;
    std::string out;
    out.reserve(MaxBatchMessageLength);
    for (auto _ : state) {
        out.clear();
        out += '[';
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (i > 0) out += ',';
            out += ToJson(*events[i]).dump();
        }
        out += ']';
        bytes += static_cast<std::int64_t>(out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * BatchSize);
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Batch_NlohmannBuildAndDump)->Unit(benchmark::kMicrosecond);

}  // namespace
