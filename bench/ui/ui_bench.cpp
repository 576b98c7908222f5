// Timings of the interaction paths on the largest grid, loaded through the real load sequence:
// the scale, contour and normal-factor keys; and, when a display is available, a screenshot of
// a 640 x 640 window on its own, a frame that records against one that does not, and a 36-shot
// turn against 36 plain frames. Figures are medians.
//
//   ui_bench [benchmark flags] [LAUNCH_FILE]
//
// LAUNCH_FILE names a 1404 x 1404 dataset the way the viewer's launch file does (the demo
// globe's build/demo/globe.tmp, with its cull table); without it a globe is generated in a
// temporary folder. bench/ui/run-ui-bench runs it on a private Xvfb display.
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/load.h"
#include "app/startup.h"
#include "base/viewer_state.h"
#include "bench/quiet_stdout.h"
#include "data/default_settings.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/launch.h"
#include "data/settings.h"
#include "render/frame.h"
#include "render/gl_state.h"
#include "ui/keys.h"
#include "ui/screenshots.h"

namespace {

std::string workDir;
bool haveWindow = false;

void writeText(const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) abort();
    fputs(text.c_str(), file);
    fclose(file);
}

// A globe with a few thousand metres of rolling relief, its description and a settings file.
void writeDataset() {
    std::vector<int16_t> heights(static_cast<size_t>(MAX_GRID) * MAX_GRID);
    for (int r = 0; r < MAX_GRID; r++) {
        for (int c = 0; c < MAX_GRID; c++) {
            const double h = 3000.0 * std::sin(c * 0.02) * std::cos(r * 0.03) + 500.0;
            heights[static_cast<size_t>(r) * MAX_GRID + c] = static_cast<int16_t>(h);
        }
    }
    FILE* file = fopen((workDir + "bench.raw").c_str(), "wb");
    if (file == nullptr) abort();
    fwrite(heights.data(), sizeof(int16_t), heights.size(), file);
    fclose(file);
    char description[128];
    if (!formatDescription(description, sizeof description, true, -180, 180, 90, -90,
                           DescriptionExtras{})) {
        abort();
    }
    writeText(workDir + "bench.ini", description);
    const float background[3] = {0.0f, 0.0f, 0.2f};
    char settings[1024];
    if (!formatSettings(settings, sizeof settings, DEFAULT_COLOURS, background, 36)) abort();
    writeText(workDir + "Ulvaro.ini", settings);
}

// The launch fields from the file at path, with its folder standing in for the executable's.
void readLaunchFrom(const char* path) {
    readLaunchFileAt(path, path);
    useLaunchFolder(path);
}

void generateGlobe() {
    writeDataset();
    snprintf(viewer.exeDir, sizeof viewer.exeDir, "%s", workDir.c_str());
    snprintf(viewer.datasetName, sizeof viewer.datasetName, "bench");
    snprintf(viewer.dataDir, sizeof viewer.dataDir, "%s", workDir.c_str());
    snprintf(viewer.heightExt, sizeof viewer.heightExt, "raw");
    viewer.launchLow = -2000;
    viewer.launchMid = 500;
    viewer.launchHigh = 3000;
    viewer.seaLevel = -32000;
    viewer.exaggeration = 10;
    viewer.gridCols = MAX_GRID;
    viewer.gridRows = MAX_GRID;
    viewer.sphereFlag = 1;
}

void loadGlobe(int argc, char** argv, const char* launchFile) {
    char pattern[] = "/tmp/ulvaro-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    workDir = std::string(pattern) + "/";
    setStartValues();
    if (launchFile != nullptr) {
        readLaunchFrom(launchFile);
    } else {
        generateGlobe();
    }
    buildPaths();
    mkdir((workDir + "screenshots").c_str(), 0755);
    snprintf(viewer.screenshotDir, sizeof viewer.screenshotDir, "%sscreenshots/", workDir.c_str());

    haveWindow = getenv("DISPLAY") != nullptr;
    if (haveWindow) {
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowSize(640, 640);
        glutInitWindowPosition(0, 0);
        glutCreateWindow(WINDOW_TITLE);
        initGlState();
    }
    // Without a cull table the loader asks for a key; an empty standard input answers it.
    if (freopen("/dev/null", "r", stdin) == nullptr) abort();
    silenceStdout();
    loadDataset(viewer.heightPath);
    restoreStdout();
    if (!haveWindow) return;

    bindGridArrays();
    glutReshapeFunc(onReshape);
    glutDisplayFunc(displayFrame);
    for (int i = 0; i < 20; i++)
        glutMainLoopEvent();
}

void drawFrame() {
    displayFrame();
    glFinish();
}

void BM_ScaleKey(benchmark::State& state) {
    int scale = 0;
    for (auto _ : state) {
        onKey(static_cast<unsigned char>('1' + scale), 0, 0);
        scale = (scale + 1) % 9;
    }
    onKey('4', 0, 0);
}

void BM_ContourKey(benchmark::State& state) {
    viewer.contoursOn = true;
    bool finer = true;
    for (auto _ : state) {
        onKey(finer ? '<' : '>', 0, 0);
        finer = !finer;
    }
    viewer.contoursOn = false;
    viewer.contourInterval = 400;
    onKey('4', 0, 0);
}

void BM_NormalKey(benchmark::State& state) {
    silenceStdout();
    bool stronger = true;
    for (auto _ : state) {
        onKey(stronger ? ']' : '[', 0, 0);
        stronger = !stronger;
    }
    if (!stronger) onKey('[', 0, 0);
    restoreStdout();
}

void BM_Screenshot640(benchmark::State& state) {
    const std::string shot = workDir + "screenshots/bench.bmp";
    for (auto _ : state)
        writeScreenshot(shot.c_str(), shot.c_str());
}

void BM_Frame(benchmark::State& state) {
    for (auto _ : state)
        drawFrame();
}

void BM_FrameRecording(benchmark::State& state) {
    viewer.turnFrames = 1 << 30;  // a turn that never ends, so every frame writes a shot
    toggleRecording();
    for (auto _ : state)
        drawFrame();
    toggleRecording();
    viewer.turnFrames = 36;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double millisecondsOf(void (*run)()) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void turnOf36() {
    viewer.turnFrames = 36;
    toggleRecording();
    for (int frame = 0; frame < 36 && viewer.recording; frame++)
        drawFrame();
}

void framesOf36() {
    for (int i = 0; i < 36; i++)
        drawFrame();
}

void shotOnly() {
    const std::string shot = workDir + "screenshots/summary.bmp";
    writeScreenshot(shot.c_str(), shot.c_str());
}

// The budget figures: medians of whole runs, so one slow disk write does not decide them.
void printTurnSummary() {
    std::vector<double> turns;
    std::vector<double> plain;
    std::vector<double> shots;
    for (int run = 0; run < 7; run++) {
        turns.push_back(millisecondsOf(turnOf36));
        plain.push_back(millisecondsOf(framesOf36));
        shots.push_back(millisecondsOf(shotOnly));
    }
    const double turn = median(turns);
    const double frames = median(plain);
    const double shot = median(shots);
    printf("\n36-shot turn, 640 x 640, medians of 7 runs:\n");
    printf("  36 plain frames           %8.1f ms (%.1f ms a frame)\n", frames, frames / 36.0);
    printf("  36 frames that record     %8.1f ms\n", turn);
    printf("  one screenshot            %8.2f ms (budget 15 ms: %.0f%%)\n", shot, shot / 0.15);
    printf("  extra per recorded frame  %8.2f ms\n", (turn - frames) / 36.0);
    printf("  turn / (36 frames + 36 screenshots) = %.2f (at most 1 expected)\n",
           turn / (frames + 36.0 * shot));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    loadGlobe(argc, argv, argc > 1 ? argv[1] : nullptr);
    const int repetitions = 7;
    benchmark::RegisterBenchmark("ScaleKey/1404x1404", BM_ScaleKey)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("ContourKey/1404x1404", BM_ContourKey)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
    benchmark::RegisterBenchmark("NormalFactorKey/1404x1404", BM_NormalKey)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(repetitions)
        ->ReportAggregatesOnly(true);
    if (haveWindow) {
        benchmark::RegisterBenchmark("Screenshot/640x640", BM_Screenshot640)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("Frame/globe", BM_Frame)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("FrameRecording/globe", BM_FrameRecording)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Repetitions(repetitions)
            ->ReportAggregatesOnly(true);
    } else {
        printf("No display: the screenshot and frame timings need one (xvfb-run -a).\n");
    }
    benchmark::RunSpecifiedBenchmarks();
    if (haveWindow) printTurnSummary();
    benchmark::Shutdown();
    if (system(("rm -rf '" + workDir + "'").c_str()) != 0) return 1;
    return 0;
}
