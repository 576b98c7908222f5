// Costs of reading the terrain on a 1404 x 1404 globe loaded through the real load sequence:
// one pointer readout update (the ray through one pixel against the drawn mesh), one profile
// build between two markers, one motion event of a Shift + left drag (target: at most 1 ms of
// CPU) and the map aids worked out for a new view. Headless. Read the medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/viewer_state.h"
#include "bench/mesh/synthetic_globe.h"
#include "bench/quiet_stdout.h"
#include "data/scene.h"
#include "mesh/strips.h"
#include "mesh/vertices.h"
#include "render/trackball.h"
#include "ui/map_aids.h"
#include "ui/mouse.h"
#include "ui/pan.h"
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

// Motion events of one Shift + left drag grabbed at the window's centre, the pointer going
// round a circle of arg 0 pixels about it; the CPU time of onMotion, as GLUT calls it. Arg 1 is
// the view's latitude.
void BM_PanMotion(benchmark::State& state) {
    useRegistration(false);
    setWindowAndView(30.0f, static_cast<float>(state.range(1)), -200.0f);
    const double radius = static_cast<double>(state.range(0));
    const float start[3] = {viewer.objectTrackball.matrix[0], viewer.objectTrackball.matrix[1],
                            viewer.objectTrackball.matrix[2]};
    silenceStdout();
    beginPan(320, 320);
    restoreStdout();
    int step = 0;
    for (auto _ : state) {
        const double angle = step++ * 0.05;
        onMotion(320 + static_cast<int>(radius * std::cos(angle)),
                 320 + static_cast<int>(radius * std::sin(angle)));
    }
    benchmark::DoNotOptimize(viewer.objectTrackball.matrix);
    // The drag was live: the body turned with the pointer (degrees of the view's x axis).
    state.counters["turnedDeg"] =
        std::acos(std::clamp(static_cast<double>(viewer.objectTrackball.matrix[0]) * start[0] +
                                 viewer.objectTrackball.matrix[1] * start[1] +
                                 viewer.objectTrackball.matrix[2] * start[2],
                             -1.0, 1.0)) *
        180.0 / M_PI;
    silenceStdout();
    endPan();
    restoreStdout();
}

// The scale bar and north arrow taken for a view that has changed, as each frame of a turn
// takes them: arg 0 the zoom, arg 1 the latitude; -90 looks down on the pole, where a walk of
// the mesh along the ray through the centre would be dearest.
void BM_MapAids(benchmark::State& state) {
    useRegistration(false);
    setWindowAndView(30.0f, static_cast<float>(state.range(1)), static_cast<float>(state.range(0)));
    const ReadoutView view = currentView(320, 320);
    MapAids aids;
    for (auto _ : state) {
        takeMapAids(view, &aids);
        benchmark::DoNotOptimize(aids);
    }
    state.counters["metres"] = aids.scaleMetres;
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

// Small and large circles at the equator and near the pole.
BENCHMARK(BM_PanMotion)
    ->Args({40, 0})
    ->Args({250, 0})
    ->Args({250, -80})
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_MapAids)
    ->Args({-200, 0})
    ->Args({-60, -40})
    ->Args({-60, -90})
    ->Args({-48, -80})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(REPETITIONS)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // A missing settings or cull file would wait for a key; with no console nothing waits.
    if (freopen("/dev/null", "r", stdin) == nullptr) return 1;
    if (!loadSyntheticGlobe(globeDir, sizeof globeDir)) return 1;
    if (viewer.bodyRadiusKm == 0.0) viewer.bodyRadiusKm = DEFAULT_RADIUS_KM;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removeSyntheticGlobe(globeDir);
    return 0;
}
