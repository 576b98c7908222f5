// Load-time costs on a 1404 x 1404 globe: each height reader and mesh builder, and the whole
// load sequence, single-threaded. Run with --benchmark_repetitions (the default here is 15)
// and read the medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/load.h"
#include "app/platform.h"
#include "app/startup.h"
#include "app/viewer_state.h"
#include "data/heights.h"
#include "mesh/normals.h"
#include "mesh/strips.h"
#include "mesh/vertices.h"
#include "synthetic_globe.h"

namespace {

char globeDir[64];
int savedStdout = -1;

// The builders print their progress; the benchmark's own report must still reach the console.
void silenceStdout() {
    fflush(stdout);
    savedStdout = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
}

void restoreStdout() {
    fflush(stdout);
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);
}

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

void BM_LoadDataset(benchmark::State& state) {
    silenceStdout();
    for (auto _ : state) {
        state.PauseTiming();
        startUp();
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
BENCHMARK(BM_LoadDataset)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);

}  // namespace

int main(int argc, char** argv) {
    // A missing settings or cull file would wait for a key; with no console nothing waits.
    if (freopen("/dev/null", "r", stdin) == nullptr) return 1;
    char folder[] = "/tmp/ulvaro-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    snprintf(globeDir, sizeof globeDir, "%s/", folder);
    if (!writeSyntheticGlobe(globeDir)) return 1;
    silenceStdout();
    startUp();
    loadDataset(viewer.heightPath);
    restoreStdout();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removeSyntheticGlobe(globeDir);
    return 0;
}
