// Adds the build type the benchmarks were compiled as to the context every benchmark binary prints
// before its figures ("build_type: Release"), so that a figure says which build it comes from.
// (Google Benchmark's own "Library was built as DEBUG" line is about the harness library.)

#include <benchmark/benchmark.h>

namespace {

const bool buildTypeAdded = [] {
    benchmark::AddCustomContext("build_type", OVANDREL_BENCH_BUILD_TYPE);
    return true;
}();

}  // namespace
