// Speed of the tools' builders on the full 1404 x 1404 grid: the demo globe's heights and
// texture, which every build of the project makes, and the importer's height pass. Run with
// --benchmark_repetitions to get medians.
#include <benchmark/benchmark.h>

#include <cmath>

#include "tools/import_dem/dem_grid.h"
#include "tools/make_demo/demo_terrain.h"

namespace {

void demoHeightsBuild(benchmark::State& state) {
    for (auto _ : state) {
        buildDemoHeights();
        benchmark::DoNotOptimize(demoHeights[DEMO_POINTS / 2]);
    }
}
BENCHMARK(demoHeightsBuild)->Unit(benchmark::kMillisecond);

void demoTextureBuild(benchmark::State& state) {
    buildDemoHeights();
    for (auto _ : state) {
        buildDemoTexture();
        benchmark::DoNotOptimize(demoTexture[DEMO_POINTS]);
    }
}
BENCHMARK(demoTextureBuild)->Unit(benchmark::kMillisecond);

// Counts with a scale and offset, a few no-data cells and a south-up grid to turn over.
void importHeightsBuild(benchmark::State& state) {
    for (int i = 0; i < IMPORT_POINTS; i++) {
        importValues[i] = 4000.0 + 3000.0 * std::sin(i * 0.001);
        importValid[i] = i % 97 != 0;
    }
    HeightReport report;
    for (auto _ : state) {
        buildHeights(MAX_GRID, MAX_GRID, 2.0, -9000.0, true, false, &report);
        benchmark::DoNotOptimize(importHeights[IMPORT_POINTS / 2]);
    }
}
BENCHMARK(importHeightsBuild)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
