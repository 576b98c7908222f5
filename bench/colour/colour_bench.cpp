// Speed of the colouring passes on a full 1404 x 1404 grid of synthetic terrain, single-threaded.
// Every pass runs on a key press; each is repeated and reported as mean, median and spread, and
// the medians are the figures to compare with the targets (ramp 0.2 ms, height colours 4 ms,
// contours 5 ms, texture 10 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "colour/contours.h"
#include "colour/scales.h"
#include "data/grid.h"
#include "data/loader.h"
#include "data/texture_map.h"

namespace {

// Rolling terrain from about -9000 m to 21000 m, the range of a Mars globe, stored counting
// from its lowest height the way the loader leaves it.
void makeGlobe() {
    resetProgramState();
    viewer.gridCols = MAX_GRID;
    viewer.gridRows = MAX_GRID;
    viewer.launchLow = -8800;
    viewer.launchMid = 0;
    viewer.launchHigh = 12000;
    viewer.seaLevel = -32000;
    viewer.heightMin = -9000.0f;
    uint32_t noise = 12345u;
    for (int col = 0; col < MAX_GRID; col++) {
        for (int row = 0; row < MAX_GRID; row++) {
            noise = noise * 1664525u + 1013904223u;
            const double x = col * 0.013;
            const double y = row * 0.021;
            const double metres =
                6000.0 * std::sin(x) * std::cos(y) + 4000.0 * std::sin(3.1 * x + 2.3 * y) +
                2000.0 * std::sin(11.0 * y) + static_cast<double>(noise >> 24) * 4.0;
            cells[cellIndex(col, row)].height = static_cast<int16_t>(metres + 9000.0);
        }
    }
    buildColourRamp(RAMP_STEPS);
}

void BM_buildColourRamp(benchmark::State& state) {
    makeGlobe();
    for (auto _ : state) {
        buildColourRamp(RAMP_STEPS);
        benchmark::DoNotOptimize(colourRamp);
    }
}

void BM_colourByHeight(benchmark::State& state) {
    makeGlobe();
    for (auto _ : state) {
        colourByHeight();
        benchmark::DoNotOptimize(colours);
    }
}

void BM_markContours(benchmark::State& state) {
    makeGlobe();
    viewer.contourInterval = static_cast<int>(state.range(0));
    colourByHeight();
    for (auto _ : state) {
        markContours();
        benchmark::DoNotOptimize(colours);
    }
}

// A texture file of random bytes for the whole grid, written once per run.
const char* texturePath() {
    static char path[64] = "";
    if (path[0] != 0) return path;
    snprintf(path, sizeof path, "/tmp/colour_bench_%d.raw", static_cast<int>(getpid()));
    static uint8_t map[textureMapSize(MAX_GRID, MAX_GRID)];
    uint32_t noise = 777u;
    for (uint8_t& byte : map) {
        noise = noise * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(noise >> 24);
    }
    if (!writeTextureMap(path, map, MAX_GRID, MAX_GRID)) abort();
    atexit([] { remove(texturePath()); });
    return path;
}

void BM_loadTextureMap(benchmark::State& state) {
    makeGlobe();
    loadTextureMap(texturePath());  // brings the file into the page cache
    for (auto _ : state) {
        loadTextureMap(texturePath());
        benchmark::DoNotOptimize(colours);
    }
}

}  // namespace

constexpr int REPEATS = 15;
BENCHMARK(BM_buildColourRamp)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPEATS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_colourByHeight)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPEATS)
    ->ReportAggregatesOnly(true);
// The finest, the start-up and the coarsest interval: rough terrain at 50 m blackens much of it.
BENCHMARK(BM_markContours)
    ->Arg(50)
    ->Arg(400)
    ->Arg(1600)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPEATS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_loadTextureMap)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPEATS)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
