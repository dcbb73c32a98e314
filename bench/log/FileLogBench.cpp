// The file log handler against spdlog's basic file sink: the same lines, written one by one on one
// thread to a file in a temporary folder, each line on disk before the next (the handler closes
// the file after every line; spdlog flushes after every line).
#include <benchmark/benchmark.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "logging/FileLogHandler.h"
#include "support/TempFolder.h"

namespace {

constexpr int LinesPerOp = 1000;

/// The messages both sides write, in turn: short and longer lines of a running game.
const std::vector<std::string>& Messages() {
    static const std::vector<std::string> messages = {
        "Race started on level 3 with 5 runners",
        "Checkpoint 2 reached after 14.250 s, position 1 of 5, boost 40 %",
        "Slow frame: 41 ms (physics 12 ms, render 22 ms, scripts 7 ms)",
        "Saved the progression: 12 cups, 48 stars, 3 unlocked cars",
    };
    return messages;
}

std::uintmax_t FolderBytes(const std::filesystem::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) bytes += entry.file_size();
    return bytes;
}

void BM_FileLog_FileLogHandler(benchmark::State& state) {
    testsupport::TempFolder folder{"ovandrel-bench-filelog"};
    // A ring of one file that never fills during the run, so no switch happens.
    auto settings = std::make_shared<logging::FileLogHandler::Settings>(
        folder.Path(), "bench", "Ovandrel benchmark", std::numeric_limits<std::uint32_t>::max(), 1);
    logging::FileLogHandler handler(settings);
    handler.Init();
    const auto& messages = Messages();
    std::int64_t lines = 0;
    for (auto _ : state) {
        for (int i = 0; i < LinesPerOp; ++i) {
            handler.Log("Race", logging::LogLevel::Info, messages[static_cast<std::size_t>(i) % messages.size()]);
        }
        lines += LinesPerOp;
    }
    handler.Uninit();
    if (handler.GetLogFiles().size() != 1) state.SkipWithError("the handler switched files");
    const std::uintmax_t bytes = FolderBytes(folder.Path());
    if (bytes < static_cast<std::uintmax_t>(lines) * messages[0].size()) state.SkipWithError("lines are missing");
    state.SetItemsProcessed(lines);
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_FileLog_FileLogHandler)->Unit(benchmark::kMicrosecond);

void BM_FileLog_SpdlogBasicFileSink(benchmark::State& state) {
    testsupport::TempFolder folder{"ovandrel-bench-spdlog"};
    {
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_st>((folder.Path() / "bench_0.log").string(), true);
        spdlog::logger logger("Race", sink);
        // The same line layout: local time with its offset, tag, level, message.
        logger.set_pattern("[%Y-%m-%d %H:%M:%S.%e %z] [%n] [%l] %v");
        logger.set_level(spdlog::level::trace);
        logger.flush_on(spdlog::level::trace);  // every line reaches the file before the next
        const auto& messages = Messages();
        std::int64_t lines = 0;
        for (auto _ : state) {
            for (int i = 0; i < LinesPerOp; ++i) {
                logger.info(messages[static_cast<std::size_t>(i) % messages.size()]);
            }
            lines += LinesPerOp;
        }
        logger.flush();
        const std::uintmax_t bytes = FolderBytes(folder.Path());
        if (bytes < static_cast<std::uintmax_t>(lines) * messages[0].size()) state.SkipWithError("lines are missing");
        state.SetItemsProcessed(lines);
        state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    }
}
BENCHMARK(BM_FileLog_SpdlogBasicFileSink)->Unit(benchmark::kMicrosecond);

}  // namespace
