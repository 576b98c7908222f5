// Costs of reading the terrain on a 1404 x 1404 globe loaded through the real load sequence:
// one pointer readout update (the ray through one pixel against the drawn mesh) and one
// profile build between two markers. Headless. Read the medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/viewer_state.h"
#include "bench/mesh/synthetic_globe.h"
#include "bench/quiet_stdout.h"
#include "mesh/strips.h"
#include "mesh/vertices.h"
#include "render/trackball.h"
#include "ui/profile.h"
#include "ui/readout.h"

namespace {

char globeDir[64];

// A 640 x 640 window as start-up and the reshape leave it, turned to face (lng, lat).
void setWindowAndView(float lng, float lat, float zoom) {
    viewer.trackballWidth = 640;
    viewer.trackballHeight = 640;
    viewer.frustumHalfWidth = 0.245f;
    viewer.frustumHalfHeight = 0.245f;
    viewer.zoom = zoom;
    float ry[16];
    float rx[16];
    rotationMatrix(-lng, 0.0f, 1.0f, 0.0f, ry);
    rotationMatrix(-lat, 1.0f, 0.0f, 0.0f, rx);
    multiplyMatrices(rx, ry, viewer.objectTrackball.matrix);
}

// The globe's points at its cells' corners, as its description has no exact bounds, or at
// their centres, as with exact bounds: rows half a cell short of the poles, which caps close.
void useRegistration(bool centres) {
    if (viewer.cellCentres == centres) return;
    viewer.cellCentres = centres;
    silenceStdout();
    buildVertexPositions(1.0f);
    buildPoleCaps();
    restoreStdout();
}

// One update per iteration, the pointer walking across the window along one line of pixels:
// arg 0 the middle row (centre and both limbs), 1 a diagonal, 2 the row across the globe's top;
// 3 holds the pointer on the window's centre, over the pole in the view from above it, the
// dearest pixel (every quad around the pole is tried). Arg 3: 1 for points at cells' centres.
void BM_PointerReadout(benchmark::State& state) {
    const int path = static_cast<int>(state.range(0));
    const float lat = static_cast<float>(state.range(1));
    const float zoom = static_cast<float>(state.range(2));
    useRegistration(state.range(3) == 1);
    setWindowAndView(30.0f, lat, zoom);
    int step = 0;
    int hits = 0;
    int updates = 0;
    for (auto _ : state) {
        const int along = step;
        step = (step + 7) % 640;
        const int x = path == 3 ? 320 : along;
        const int y = path == 0 || path == 3 ? 320 : path == 1 ? along : 40;
        PointerReading reading;
        readPointer(x, y, &reading);
        benchmark::DoNotOptimize(reading);
        hits += reading.onBody ? 1 : 0;
        updates++;
    }
    state.counters["onBody%"] = 100.0 * hits / updates;
}

// A profile between markers (c1, r1) and (c2, r2).
void BM_BuildProfile(benchmark::State& state) {
    viewer.markerCount = 2;
    viewer.markerCol[0] = static_cast<int>(state.range(0));
    viewer.markerRow[0] = static_cast<int>(state.range(1));
    viewer.markerCol[1] = static_cast<int>(state.range(2));
    viewer.markerRow[1] = static_cast<int>(state.range(3));
    useRegistration(false);
    static ElevationProfile profile;
    for (auto _ : state) {
        buildProfile(&profile);
        benchmark::DoNotOptimize(profile);
    }
    state.counters["samples"] = profile.count;
}

constexpr int REPETITIONS = 15;

// Views: the equator from the default distance, from over the north pole, and zoomed in close
// where rays graze the relief.
BENCHMARK(BM_PointerReadout)
    ->Args({0, 0, -200, 0})
    ->Args({1, 0, -200, 0})
    ->Args({2, -60, -200, 0})
    ->Args({0, -90, -200, 0})
    ->Args({3, -90, -200, 0})
    ->Args({1, -20, -60, 0})
    ->Args({0, 0, -200, 1})
    ->Args({0, -90, -200, 1})
    ->Args({3, -90, -200, 1})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
// Half way round the equator, pole to pole over a meridian, and a diagonal across a quarter.
BENCHMARK(BM_BuildProfile)
    ->Args({1, 702, 703, 702})
    ->Args({500, 1, 500, 1402})
    ->Args({100, 200, 450, 600})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // A missing settings or cull file would wait for a key; with no console nothing waits.
    if (freopen("/dev/null", "r", stdin) == nullptr) return 1;
    if (!loadSyntheticGlobe(globeDir, sizeof globeDir)) return 1;
    if (viewer.bodyRadiusKm == 0.0) viewer.bodyRadiusKm = 3397.0;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removeSyntheticGlobe(globeDir);
    return 0;
}
