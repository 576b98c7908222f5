// Load-time costs on a 1404 x 1404 globe: each height reader and mesh builder, and the whole
// load sequence, single-threaded, also with NoData on half the points. Run with
// --benchmark_repetitions (the default here is 15) and read the medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/load.h"
#include "app/startup.h"
#include "base/platform.h"
#include "base/viewer_state.h"
#include "bench/quiet_stdout.h"
#include "data/heights.h"
#include "mesh/normals.h"
#include "mesh/strips.h"
#include "mesh/vertices.h"
#include "synthetic_globe.h"

namespace {

char globeDir[64];

// State as start-up leaves it before the load, from the globe's launch file.
void startUp() {
    resetProgramState();
    snprintf(viewer.exeDir, PATH_CAP, "%s", globeDir);
    readLaunchFile();
    buildPaths();
}

void BM_ReadRawHeights(benchmark::State& state) {
    silenceStdout();
    for (auto _ : state) {
        FILE* file = fopen(viewer.heightPath, "rb");
        readRawHeights(file);
        fclose(file);
        viewer.progressCount = 0;
    }
    restoreStdout();
}

void BM_BuildVertexPositions(benchmark::State& state) {
    const float factor = static_cast<float>(state.range(0));
    silenceStdout();
    for (auto _ : state)
        buildVertexPositions(factor);
    restoreStdout();
}

void BM_BuildNormals(benchmark::State& state) {
    silenceStdout();
    buildVertexPositions(viewer.normalFactor);
    for (auto _ : state)
        buildNormals();
    buildVertexPositions(1.0f);
    restoreStdout();
}

void BM_BuildStripIndices(benchmark::State& state) {
    const int step = static_cast<int>(state.range(0));
    for (auto _ : state) {
        viewer.builtStep = 0;
        buildStripIndices(step);
        benchmark::DoNotOptimize(stripIndices);
    }
    buildStripIndices(viewer.resolution);
}

// The globe with its eastern half declared NoData, as a DEM clipped to a coast or a border.
constexpr int16_t HALF_NO_DATA = -32768;

std::string halfPath(const char* extension) {
    return std::string(globeDir) + "half." + extension;
}

bool writeHalfNoDataGlobe() {
    std::vector<int16_t> heights(static_cast<size_t>(MAX_GRID) * MAX_GRID);
    FILE* in = fopen((std::string(globeDir) + "globe.raw").c_str(), "rb");
    if (in == nullptr) return false;
    const size_t got = fread(heights.data(), sizeof heights[0], heights.size(), in);
    fclose(in);
    if (got != heights.size()) return false;
    for (int row = 0; row < MAX_GRID; row++) {
        for (int col = MAX_GRID / 2; col < MAX_GRID; col++)
            heights[static_cast<size_t>(row) * MAX_GRID + col] = HALF_NO_DATA;
    }
    FILE* raw = fopen(halfPath("raw").c_str(), "wb");
    if (raw == nullptr) return false;
    const bool written =
        fwrite(heights.data(), sizeof heights[0], heights.size(), raw) == heights.size();
    FILE* ini = fopen(halfPath("ini").c_str(), "w");
    const bool described =
        ini != nullptr &&
        fprintf(ini, "Globe -180 180 90 -90 0 0 0 0 0 0 0\nnodata=%d\n", HALF_NO_DATA) > 0;
    if (ini != nullptr) fclose(ini);
    return fclose(raw) == 0 && written && described;
}

// Argument 0: the globe; 1: the same globe with NoData on half its points.
void BM_LoadDataset(benchmark::State& state) {
    silenceStdout();
    for (auto _ : state) {
        state.PauseTiming();
        startUp();
        if (state.range(0) == 1) {
            snprintf(viewer.descriptionPath, PATH_CAP, "%s", halfPath("ini").c_str());
            snprintf(viewer.heightPath, PATH_CAP, "%s", halfPath("raw").c_str());
        }
        state.ResumeTiming();
        loadDataset(viewer.heightPath);
    }
    restoreStdout();
}

constexpr int REPETITIONS = 15;

BENCHMARK(BM_ReadRawHeights)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_BuildVertexPositions)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS);
BENCHMARK(BM_BuildNormals)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_BuildStripIndices)
    ->DenseRange(1, 3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(REPETITIONS);
BENCHMARK(BM_LoadDataset)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);

}  // namespace

int main(int argc, char** argv) {
    // A missing settings or cull file would wait for a key; with no console nothing waits.
    if (freopen("/dev/null", "r", stdin) == nullptr) return 1;
    char folder[] = "/tmp/ulvaro-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    snprintf(globeDir, sizeof globeDir, "%s/", folder);
    if (!writeSyntheticGlobe(globeDir) || !writeHalfNoDataGlobe()) return 1;
    silenceStdout();
    startUp();
    loadDataset(viewer.heightPath);
    restoreStdout();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove(halfPath("raw").c_str());
    remove(halfPath("ini").c_str());
    removeSyntheticGlobe(globeDir);
    return 0;
}
