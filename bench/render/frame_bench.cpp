// Draws fixed views of a 1404 x 1404 globe in a real window at every strip step, with and
// without the cull table, and prints frames per second, the cost of a whole displayFrame
// against the bare drawing of the same frame (its clear and its strips), the cost of a
// culled frame against an uncut one, and the cost of a frame with the profile plot on the HUD
// against one without. Times are medians of the frames drawn for them; ratios are
// medians of the ratios of frames drawn one right after the other.
//
//   frame_bench [FRAMES [LAUNCH_FILE]]
//
// FRAMES is the number of frames per figure (9 unless given). LAUNCH_FILE names the dataset the way
// the viewer's own launch file does (its folder stands in for the executable's, for the settings
// file); without it a synthetic globe is written to a temporary folder. Needs DISPLAY.
#include <GL/freeglut.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame_loop.h"
#include "app/load.h"
#include "app/startup.h"
#include "app/viewer_state.h"
#include "data/default_settings.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/launch.h"
#include "data/settings.h"
#include "mesh/strips.h"
#include "render/cull.h"
#include "render/frame.h"
#include "render/trackball.h"

namespace {

using Clock = std::chrono::steady_clock;

struct View {
    const char* name;
    float lng;
    float lat;
};

// The equatorial view first: the culling target is quoted for it.
const View views[] = {
    {"equator 0", 0.0f, 0.0f},
    {"equator 120", 120.0f, 0.0f},
    {"south 45", 230.0f, -45.0f},
    {"north 70", 300.0f, 70.0f},
};

uint8_t savedCullTable[sizeof cullTable];

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

bool writeFile(const std::string& path, const void* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

// A whole globe with Mars-like relief: long ridges, basins and a few high peaks.
std::string writeSyntheticGlobe() {
    char folder[] = "/tmp/ulvaro-frame-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return "";
    const std::string dir = std::string(folder) + "/";
    static int16_t heights[MAX_GRID * MAX_GRID];
    for (int r = 0; r < MAX_GRID; r++) {
        const double lat = (0.5 - static_cast<double>(r) / (MAX_GRID - 1)) * M_PI;
        for (int c = 0; c < MAX_GRID; c++) {
            const double lng = static_cast<double>(c) / MAX_GRID * 2.0 * M_PI;
            double h = 4000.0 * sin(3.0 * lng) * cos(2.0 * lat) + 2500.0 * sin(7.0 * lng + lat) +
                       1200.0 * cos(13.0 * lat - 5.0 * lng);
            h += 15000.0 * exp(-((lng - 4.0) * (lng - 4.0) + (lat - 0.3) * (lat - 0.3)) * 40.0);
            heights[r * MAX_GRID + c] = static_cast<int16_t>(h);
        }
    }
    const float background[3] = {0.0f, 0.0f, 0.0f};
    char settings[1024];
    char launch[PATH_CAP + 256];
    const LaunchValues values = {"bench", dir.c_str(), -4000,    2000, 12000, NO_SEA,
                                 10,      MAX_GRID,    MAX_GRID, 1,    "raw"};
    char description[128];
    if (!formatLaunch(launch, sizeof launch, values) ||
        !formatSettings(settings, sizeof settings, DEFAULT_COLOURS, background, 36) ||
        !formatDescription(description, sizeof description, true, -180, 180, 90, -90,
                           DescriptionExtras{})) {
        return "";
    }
    const bool ok = writeFile(dir + "bench.raw", heights, sizeof heights) &&
                    writeFile(dir + "bench.ini", description, strlen(description)) &&
                    writeFile(dir + "Ulvaro.ini", settings, strlen(settings)) &&
                    writeFile(dir + "Ulvaro.tmp", launch, strlen(launch));
    return ok ? dir + "Ulvaro.tmp" : "";
}

void removeSyntheticGlobe(const std::string& launchPath) {
    const std::string dir = folderOf(launchPath);
    for (const char* name : {"bench.raw", "bench.ini", "Ulvaro.ini", "Ulvaro.tmp"})
        remove((dir + name).c_str());
    rmdir(dir.c_str());
}

void ignoreDisplay() {}

// The start-up of the viewer up to its main loop, with the launch file given here.
bool startViewer(const std::string& launchPath, int argc, char** argv) {
    setStartValues();
    glutInit(&argc, argv);
    readLaunchFileAt(launchPath.c_str(), launchPath.c_str());
    useLaunchFolder(launchPath.c_str());
    buildPaths();
    openWindow();
    loadDataset(viewer.heightPath);
    bindGridArrays();
    glutReshapeFunc(onReshape);
    glutDisplayFunc(ignoreDisplay);
    // Let the window appear and take its size before anything is timed.
    for (int i = 0; i < 200 && viewer.trackballWidth == 0; i++) {
        glutMainLoopEvent();
        usleep(5000);
    }
    return viewer.trackballWidth > 0;
}

// The strips of the frame displayFrame just drew, under the same matrices, and nothing else.
void drawBareStrips() {
    glPushMatrix();
    glMultMatrixf(viewer.objectTrackball.matrix);
    drawCulledStrips();
    glPopMatrix();
}

// The two tables a view is drawn with: all zero (uncut) and the one loaded.
constexpr int UNCUT = 0;
constexpr int CUT = 1;

struct Figures {
    std::vector<double> wholeMs;
    std::vector<double> bareMs;
    long long entries;
};

// One whole frame and then its bare drawing, timed to the end of the rendering.
void timeFrame(Figures& f) {
    Clock::time_point start = Clock::now();
    displayFrame();
    glFinish();
    f.wholeMs.push_back(millisecondsSince(start));

    // The clear belongs to the bare drawing: a software renderer folds it into the tiles the
    // strips are drawn in, and drawing over an uncleared buffer would cost more.
    const long long before = viewer.trianglesDrawn;
    start = Clock::now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawBareStrips();
    glFinish();
    f.bareMs.push_back(millisecondsSince(start));
    f.entries = viewer.trianglesDrawn - before;
}

// The uncut and the cut frames of one view, alternated frame by frame so that both see the
// same load on the machine; the ratios are taken pair by pair.
void measureView(int frames, int tables, Figures out[2]) {
    for (int t = 0; t < tables; t++) {
        out[t] = Figures{};
        out[t].wholeMs.reserve(frames);
        out[t].bareMs.reserve(frames);
    }
    for (int i = -1; i < frames; i++) {
        for (int t = 0; t < tables; t++) {
            if (t == CUT) {
                memcpy(cullTable, savedCullTable, sizeof cullTable);
            } else {
                memset(cullTable, 0, sizeof cullTable);
            }
            timeFrame(out[t]);
            // The first round only warms up.
            if (i < 0) {
                out[t].wholeMs.clear();
                out[t].bareMs.clear();
            }
        }
    }
}

double medianRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size(); i++)
        ratios.push_back(a[i] / b[i]);
    return medianOf(ratios);
}

// Whole frames with two markers, so the HUD shows their readouts and the profile plot, against
// frames without a marker, alternated frame by frame; the profile itself is built in the warm-up
// frame, as the viewer builds it once when the markers are placed. Both frames carry the full
// HUD, and the marker readouts' texts count against the plot.
void measureProfilePlot(int frames, std::vector<double>* withPlot, std::vector<double>* without) {
    viewer.markerCol[0] = MAX_GRID / 4;
    viewer.markerRow[0] = MAX_GRID / 3;
    viewer.markerCol[1] = MAX_GRID / 2;
    viewer.markerRow[1] = 2 * MAX_GRID / 3;
    viewer.hudMode = 2;
    for (int i = -1; i < frames; i++) {
        for (int markers : {2, 0}) {
            viewer.markerCount = static_cast<int8_t>(markers);
            const Clock::time_point start = Clock::now();
            displayFrame();
            glFinish();
            if (i >= 0) (markers == 2 ? withPlot : without)->push_back(millisecondsSince(start));
        }
    }
    viewer.markerCount = 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? atoi(argv[1]) : 9;
    if (frames < 1) {
        fprintf(stderr, "usage: frame_bench [FRAMES [LAUNCH_FILE]]\n");
        return 2;
    }
    std::string launchPath = argc > 2 ? argv[2] : "";
    const bool synthetic = launchPath.empty();
    if (synthetic) launchPath = writeSyntheticGlobe();
    if (launchPath.empty()) {
        fprintf(stderr, "cannot write the synthetic globe\n");
        return 1;
    }
    // The viewer's loading transcript is not part of the figures.
    fflush(stdout);
    const int console = dup(1);
    if (freopen("/dev/null", "w", stdout) == nullptr) return 1;
    const bool started = startViewer(launchPath, argc, argv);
    fflush(stdout);
    dup2(console, 1);
    close(console);
    if (!started) {
        fprintf(stderr, "the viewer did not start\n");
        return 1;
    }
    if (viewer.gridCols != MAX_GRID || viewer.gridRows != MAX_GRID || !viewer.wholeGlobe) {
        fprintf(stderr, "warning: not a %d x %d whole globe; the cull table is not used\n",
                MAX_GRID, MAX_GRID);
    }

    memcpy(savedCullTable, cullTable, sizeof cullTable);
    bool haveTable = false;
    for (size_t i = 0; i < sizeof cullTable && !haveTable; i++)
        haveTable = savedCullTable[i] != 0;

    printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    printf("dataset: %s (%d x %d), window %d x %d, zoom %g, %d frames per figure, medians\n",
           launchPath.c_str(), viewer.gridCols, viewer.gridRows, viewer.trackballWidth,
           viewer.trackballHeight, viewer.zoom, frames);
    if (!haveTable) printf("no cull table was loaded: only uncut frames are drawn\n");
    printf("\n%-4s %-12s %-5s %10s %9s %7s %9s %11s %9s\n", "step", "view", "cull", "entries",
           "frame ms", "fps", "bare ms", "frame/bare", "cut/uncut");
    const int tables = haveTable ? 2 : 1;
    double worstFrameRatio = 0.0;
    double equatorCut[4] = {0.0, 0.0, 0.0, 0.0};
    for (int step = 1; step <= 3; step++) {
        viewer.resolution = step;
        buildStripIndices(step);
        for (const View& view : views) {
            setView(view.lng, view.lat);
            Figures figures[2];
            measureView(frames, tables, figures);
            for (int t = 0; t < tables; t++) {
                const Figures& f = figures[t];
                const double ratio = medianRatio(f.wholeMs, f.bareMs);
                worstFrameRatio = std::max(worstFrameRatio, ratio);
                char cut[16] = "";
                if (t == CUT) {
                    const double cutRatio = medianRatio(f.wholeMs, figures[UNCUT].wholeMs);
                    snprintf(cut, sizeof cut, "%.3f", cutRatio);
                    if (&view == &views[0]) equatorCut[step] = cutRatio;
                }
                const double wholeMs = medianOf(f.wholeMs);
                printf("%-4d %-12s %-5s %10lld %9.2f %7.2f %9.2f %11.3f %9s\n", step, view.name,
                       t == CUT ? "on" : "off", f.entries, wholeMs, 1000.0 / wholeMs,
                       medianOf(f.bareMs), ratio, cut);
            }
            fflush(stdout);
        }
    }
    memcpy(cullTable, savedCullTable, sizeof cullTable);

    viewer.resolution = 1;
    buildStripIndices(1);
    setView(views[0].lng, views[0].lat);
    std::vector<double> withPlot;
    std::vector<double> withoutPlot;
    measureProfilePlot(frames, &withPlot, &withoutPlot);
    if (synthetic) removeSyntheticGlobe(launchPath);

    printf("\nworst whole frame / bare drawing: %.3f (target at most 1.10)\n", worstFrameRatio);
    if (haveTable) {
        printf(
            "equatorial view, default zoom, cut / uncut: step 1 %.3f, step 3 %.3f (target at "
            "most 0.70)\n",
            equatorCut[1], equatorCut[3]);
    }
    printf(
        "step 1, %s, full HUD: frame with the profile plot %.2f ms, without %.2f ms, with / "
        "without %.3f (target at most 1.02)\n",
        views[0].name, medianOf(withPlot), medianOf(withoutPlot),
        medianRatio(withPlot, withoutPlot));
    return 0;
}
