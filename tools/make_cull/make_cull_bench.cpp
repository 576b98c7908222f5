// Time to make the cull table of a 1404 x 1404 globe, which every build of the demo data and
// every test run spends: the whole table, and the parts of one step. Reports medians.
//
//   make_cull_bench [LAUNCH_FILE] [benchmark flags]
//
// LAUNCH_FILE names the globe (the demo globe of this build unless given).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/loader.h"
#include "mesh/strips.h"
#include "render/cull.h"
#include "tools/make_cull/cull_maker.h"
#include "tools/make_cull/globe_input.h"

namespace {

void wholeTable(benchmark::State& state) {
    for (auto _ : state) {
        makeCullTable();
        benchmark::DoNotOptimize(cullTable[0][0][0][0][0]);
    }
}
BENCHMARK(wholeTable)->Unit(benchmark::kSecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The floors of the terrain at step 1: every face's nearest distance, then the search tables.
void shellAtStep1(benchmark::State& state) {
    buildStripIndices(1);
    for (auto _ : state) {
        measureShell();
        benchmark::DoNotOptimize(globeFigures.lowestFloor);
    }
}
BENCHMARK(shellAtStep1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* launch = argc > 1 ? argv[1] : DEMO_LAUNCH_FILE;
    setStartValues();
    setLoadStartValues();
    readGlobe(launch);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
