// Draws fixed views of a 1404 x 1404 globe in a real window and prints, as medians:
//
// - at the default zoom, for each strip step: frames per second, a whole displayFrame against
//   the bare drawing of the same frame (its clear and its strips), and the culled frame against
//   the same frame with every strip drawn whole; the frame / bare figure is taken three times;
// - at zooms -200, -130 and -90, steps 1 and 3: the culled drawing (the cull table's trim, then
//   the view's), the table's trim alone, and the exact trim for the view (each strip from its
//   first to its last quad with a face toward the eye inside the frustum), each against the
//   exact one;
// - the same zooms at the start relief and at exaggeration 100: culled against whole;
// - the frame with the profile plot on the HUD against the frame without;
// - the frame with the map aids (scale bar, north arrow, the legend's units and NoData swatch)
//   on the full HUD against the frame without them, with the body turning so that the aids are
//   worked out again for every frame.
//
// Times are medians of the frames drawn for them; ratios are medians of the ratios of frames
// drawn one right after the other, so that both see the same load on the machine.
//
//   frame_bench [FRAMES [LAUNCH_FILE [SETTINGS_FILE]]]
//
// FRAMES is the number of frames per figure (9 unless given). LAUNCH_FILE names the dataset the
// way the viewer's own launch file does; the settings come from SETTINGS_FILE, or else from
// Ulvaro.ini in the launch file's folder. Without LAUNCH_FILE a synthetic globe is written to a
// temporary folder. Needs DISPLAY.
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
#include "base/viewer_state.h"
#include "bench/quiet_stdout.h"
#include "data/default_settings.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/launch.h"
#include "data/settings.h"
#include "mesh/normals.h"
#include "mesh/relief.h"
#include "mesh/strips.h"
#include "render/cull.h"
#include "render/frame.h"
#include "render/gl_state.h"
#include "render/trackball.h"
#include "tests/support/view_reference.h"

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
constexpr int VIEW_COUNT = sizeof views / sizeof views[0];

const float zooms[] = {-200.0f, -130.0f, -90.0f};
constexpr int ZOOM_COUNT = sizeof zooms / sizeof zooms[0];
constexpr int HIGHEST_EXAGGERATION = 100;

double medianOf(std::vector<double> values) {
    if (values.empty()) return 0.0;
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

// The start-up of the viewer up to its main loop, with the launch and settings files given here.
bool startViewer(const std::string& launchPath, const std::string& settingsPath, int argc,
                 char** argv) {
    setStartValues();
    glutInit(&argc, argv);
    readLaunchFileAt(launchPath.c_str(), launchPath.c_str());
    useLaunchFolder(launchPath.c_str());
    buildPaths();
    if (!settingsPath.empty())
        snprintf(viewer.settingsPath, sizeof viewer.settingsPath, "%s", settingsPath.c_str());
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

// Ways of drawing the strips of one frame.
enum class Drawing {
    whole,   // every strip whole
    culled,  // the viewer's own walk: the table's trim, then the view's
    table,   // the table's trim alone
    exact,   // each strip from its first to its last quad that shows
};

// The exact trim of every strip for the view of the matrices in force.
std::vector<CulledStrip> exactStrips;

void findExactStrips() {
    float projection[16];
    float modelView[16];
    glPushMatrix();
    glMultMatrixf(viewer.objectTrackball.matrix);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    glPopMatrix();
    CullView view;
    setCullView(projection, modelView, &view);
    exactStrips.clear();
    std::vector<int> rows;
    for (int c = 0; c < viewer.gridCols - viewer.stripStep - 1; c += viewer.stripStep)
        rows.push_back(c);
    if (viewer.wholeGlobe) rows.push_back(viewer.gridCols - 1);
    for (int row : rows) {
        int first;
        int last;
        if (exactStripTrim(view, row, &first, &last))
            exactStrips.push_back({row, 2 * first, 2 * (last - first) + 4});
    }
}

void drawStrips(const CulledStrip* strips, int count) {
    for (int i = 0; i < count; i++) {
        viewer.trianglesDrawn += strips[i].count;
        glDrawElements(viewer.primitive, strips[i].count, GL_UNSIGNED_INT,
                       &stripIndices[strips[i].row][strips[i].offset]);
    }
}

// The strips of the frame displayFrame just drew, under the same matrices, and nothing else.
void drawBareStrips(Drawing drawing) {
    glPushMatrix();
    glMultMatrixf(viewer.objectTrackball.matrix);
    viewer.drawWhole = drawing == Drawing::whole;
    switch (drawing) {
        case Drawing::whole:
        case Drawing::culled:
            drawCulledStrips();
            break;
        case Drawing::table:
            cullStrips();
            drawStrips(culledStrips, culledStripCount);
            break;
        case Drawing::exact:
            drawStrips(exactStrips.data(), static_cast<int>(exactStrips.size()));
            break;
    }
    viewer.drawWhole = false;
    glPopMatrix();
}

// The clear belongs to the bare drawing: a software renderer folds it into the tiles the
// strips are drawn in, and drawing over an uncleared buffer would cost more.
double timeBare(Drawing drawing, long long* entries) {
    const long long before = viewer.trianglesDrawn;
    const Clock::time_point start = Clock::now();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawBareStrips(drawing);
    glFinish();
    const double ms = millisecondsSince(start);
    *entries = viewer.trianglesDrawn - before;
    return ms;
}

double timeWholeFrame(Drawing drawing) {
    viewer.drawWhole = drawing == Drawing::whole;
    const Clock::time_point start = Clock::now();
    displayFrame();
    glFinish();
    viewer.drawWhole = false;
    return millisecondsSince(start);
}

struct Figures {
    std::vector<double> wholeMs;
    std::vector<double> bareMs;
    long long entries = 0;
};

// Whole frames and their bare drawings, uncut and culled alternated frame by frame.
void measureFrames(int frames, Figures out[2]) {
    const Drawing drawings[2] = {Drawing::whole, Drawing::culled};
    for (int t = 0; t < 2; t++)
        out[t] = Figures{};
    // The first round only warms up.
    for (int i = -1; i < frames; i++) {
        for (int t = 0; t < 2; t++) {
            const double frame = timeWholeFrame(drawings[t]);
            long long entries = 0;
            const double bare = timeBare(drawings[t], &entries);
            if (i < 0) continue;
            out[t].wholeMs.push_back(frame);
            out[t].bareMs.push_back(bare);
            out[t].entries = entries;
        }
    }
}

// Bare drawings of the given kinds, alternated frame by frame.
void measureBare(int frames, const Drawing* drawings, int count, std::vector<double>* ms,
                 long long* entries) {
    for (int t = 0; t < count; t++)
        ms[t].clear();
    for (int i = -1; i < frames; i++) {
        for (int t = 0; t < count; t++) {
            const double took = timeBare(drawings[t], &entries[t]);
            if (i >= 0) ms[t].push_back(took);
        }
    }
}

double medianRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size(); i++)
        ratios.push_back(a[i] / b[i]);
    return medianOf(ratios);
}

void lookAt(const View& view, float zoom, int step) {
    viewer.resolution = step;
    buildStripIndices(step);
    viewer.zoom = zoom;
    loadTerrainProjection();
    setView(view.lng, view.lat);
    // One frame settles the view angles, the cull slice and the run bounds of this relief.
    displayFrame();
    glFinish();
}

// The relief at `factor` times the heights, as the exaggeration keys build it.
void setExaggeration(int factor) {
    viewer.exaggeration = factor;
    viewer.verticalScale = verticalScaleFor(viewer.heightMax);
    silenceStdout();
    applyNormalFactor();
    restoreStdout();
}

// The frame / bare figures at the default zoom for every step and view: fills, per step, the
// median over the views of the culled frame / bare ratio and of the culled / whole ratio, and
// returns the worst frame / bare ratio of any view and drawing.
double frameFigures(int frames, bool print, double frameOfStep[4], double cutOfStep[4]) {
    double worst = 0.0;
    for (int step = 1; step <= 3; step++) {
        cutOfStep[step] = 0.0;
        std::vector<double> cuts;
        std::vector<double> frameRatios;
        for (const View& view : views) {
            lookAt(view, START_ZOOM, step);
            Figures figures[2];
            measureFrames(frames, figures);
            for (int t = 0; t < 2; t++) {
                const Figures& f = figures[t];
                const double ratio = medianRatio(f.wholeMs, f.bareMs);
                worst = std::max(worst, ratio);
                char cut[16] = "";
                if (t == 1) {
                    const double cutRatio = medianRatio(f.wholeMs, figures[0].wholeMs);
                    snprintf(cut, sizeof cut, "%.3f", cutRatio);
                    cuts.push_back(cutRatio);
                    frameRatios.push_back(ratio);
                }
                const double wholeMs = medianOf(f.wholeMs);
                if (print) {
                    printf("%-4d %-12s %-7s %10lld %9.2f %7.2f %9.2f %11.3f %9s\n", step, view.name,
                           t == 1 ? "culled" : "whole", f.entries, wholeMs, 1000.0 / wholeMs,
                           medianOf(f.bareMs), ratio, cut);
                }
            }
            fflush(stdout);
        }
        cutOfStep[step] = medianOf(cuts);
        frameOfStep[step] = medianOf(frameRatios);
    }
    return worst;
}

// Culled / whole bare drawing at each zoom for the relief in force, culled / exact and exact /
// whole; medians over the views, per step and zoom.
void reliefFigures(int frames, double cutOverWhole[4][ZOOM_COUNT],
                   double cutOverExact[4][ZOOM_COUNT], double exactOverWhole[4][ZOOM_COUNT]) {
    const Drawing drawings[3] = {Drawing::whole, Drawing::culled, Drawing::exact};
    for (int step : {1, 3}) {
        for (int z = 0; z < ZOOM_COUNT; z++) {
            std::vector<double> whole;
            std::vector<double> exact;
            std::vector<double> exactWhole;
            for (const View& view : views) {
                lookAt(view, zooms[z], step);
                findExactStrips();
                std::vector<double> ms[3];
                long long entries[3];
                measureBare(frames, drawings, 3, ms, entries);
                whole.push_back(medianRatio(ms[1], ms[0]));
                exact.push_back(medianRatio(ms[1], ms[2]));
                exactWhole.push_back(medianRatio(ms[2], ms[0]));
            }
            cutOverWhole[step][z] = medianOf(whole);
            cutOverExact[step][z] = medianOf(exact);
            exactOverWhole[step][z] = medianOf(exactWhole);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? atoi(argv[1]) : 9;
    if (frames < 1) {
        fprintf(stderr, "usage: frame_bench [FRAMES [LAUNCH_FILE [SETTINGS_FILE]]]\n");
        return 2;
    }
    std::string launchPath = argc > 2 ? argv[2] : "";
    const std::string settingsPath = argc > 3 ? argv[3] : "";
    const bool synthetic = launchPath.empty();
    if (synthetic) launchPath = writeSyntheticGlobe();
    if (launchPath.empty()) {
        fprintf(stderr, "cannot write the synthetic globe\n");
        return 1;
    }
    // The viewer's loading transcript is not part of the figures.
    silenceStdout();
    const bool started = startViewer(launchPath, settingsPath, argc, argv);
    restoreStdout();
    if (!started) {
        fprintf(stderr, "the viewer did not start\n");
        return 1;
    }
    if (viewer.gridCols != MAX_GRID || viewer.gridRows != MAX_GRID || !viewer.wholeGlobe) {
        fprintf(stderr, "warning: not a %d x %d whole globe; the cull table is not used\n",
                MAX_GRID, MAX_GRID);
    }
    bool haveTable = false;
    for (size_t i = 0; i < sizeof cullTable && !haveTable; i++)
        haveTable = (&cullTable[0][0][0][0][0])[i] != 0;

    printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    printf("dataset: %s (%d x %d), settings %s, window %d x %d, %d frames per figure, medians\n",
           launchPath.c_str(), viewer.gridCols, viewer.gridRows, viewer.settingsPath,
           viewer.trackballWidth, viewer.trackballHeight, frames);
    if (!haveTable) printf("no cull table was loaded: the culled frames are trimmed by the view\n");

    printf("\nzoom %g, exaggeration %d\n", START_ZOOM, viewer.exaggeration);
    printf("%-4s %-12s %-7s %10s %9s %7s %9s %11s %9s\n", "step", "view", "strips", "entries",
           "frame ms", "fps", "bare ms", "frame/bare", "cut/whole");
    double cutOfStep[4];
    double frameOfStep[3][4];
    double worst[3];
    worst[0] = frameFigures(frames, true, frameOfStep[0], cutOfStep);
    for (int run = 1; run < 3; run++) {
        double ignored[4];
        worst[run] = frameFigures(frames, false, frameOfStep[run], ignored);
    }

    const int startFactor = viewer.exaggeration;
    double cutOverWhole[2][4][ZOOM_COUNT];
    double cutOverExact[2][4][ZOOM_COUNT];
    double exactOverWhole[2][4][ZOOM_COUNT];
    reliefFigures(frames, cutOverWhole[0], cutOverExact[0], exactOverWhole[0]);
    // The table alone against the exact trim, for the record of what the view's trim adds.
    std::vector<double> tableOverExact[4][ZOOM_COUNT];
    for (int step : {1, 3}) {
        for (int z = 0; z < ZOOM_COUNT; z++) {
            for (const View& view : views) {
                lookAt(view, zooms[z], step);
                findExactStrips();
                const Drawing drawings[2] = {Drawing::table, Drawing::exact};
                std::vector<double> ms[2];
                long long entries[2];
                measureBare(frames, drawings, 2, ms, entries);
                tableOverExact[step][z].push_back(medianRatio(ms[0], ms[1]));
            }
        }
    }
    setExaggeration(HIGHEST_EXAGGERATION);
    reliefFigures(frames, cutOverWhole[1], cutOverExact[1], exactOverWhole[1]);
    setExaggeration(startFactor);

    viewer.resolution = 1;
    buildStripIndices(1);
    viewer.zoom = START_ZOOM;
    loadTerrainProjection();
    setView(views[0].lng, views[0].lat);
    std::vector<double> withPlot;
    std::vector<double> withoutPlot;
    // Whole frames with two markers, so the HUD shows their readouts and the profile plot,
    // against frames without a marker; the profile is built in the warm-up frame, as the viewer
    // builds it once when the markers are placed.
    viewer.markerCol[0] = MAX_GRID / 4;
    viewer.markerRow[0] = MAX_GRID / 3;
    viewer.markerCol[1] = MAX_GRID / 2;
    viewer.markerRow[1] = 2 * MAX_GRID / 3;
    viewer.hudMode = 2;
    for (int i = -1; i < frames; i++) {
        for (int markers : {2, 0}) {
            viewer.markerCount = static_cast<int8_t>(markers);
            const double ms = timeWholeFrame(Drawing::culled);
            if (i >= 0) (markers == 2 ? &withPlot : &withoutPlot)->push_back(ms);
        }
    }
    viewer.markerCount = 0;

    std::vector<double> withAids;
    std::vector<double> withoutAids;
    // The swatch shows for a grid with points without data; the drawing does not look at them.
    const long long noDataPoints = viewer.noDataPoints;
    viewer.noDataPoints = 1;
    viewer.objectTrackball.axis[0] = 0.0f;
    viewer.objectTrackball.axis[1] = 1.0f;
    viewer.objectTrackball.axis[2] = 0.0f;
    viewer.objectTrackball.spin = 0.5f;
    for (int i = -1; i < frames; i++) {
        for (bool aids : {true, false}) {
            viewer.hudWithoutMapAids = !aids;
            const double ms = timeWholeFrame(Drawing::culled);
            if (i >= 0) (aids ? &withAids : &withoutAids)->push_back(ms);
        }
    }
    viewer.objectTrackball.spin = 0.0f;
    viewer.hudWithoutMapAids = false;
    viewer.noDataPoints = noDataPoints;
    if (synthetic) removeSyntheticGlobe(launchPath);

    printf(
        "\nculled bare drawing against the exact trim for the view (each strip from its first "
        "to its last quad with a face toward the eye inside the frustum), medians over the "
        "views; the table's trim alone for comparison\n");
    printf("%-6s %-5s %15s %15s %15s %15s\n", "zoom", "step", "culled/exact", "table/exact",
           "culled/whole", "");
    for (int step : {1, 3}) {
        for (int z = 0; z < ZOOM_COUNT; z++) {
            printf("%-6g %-5d %15.3f %15.3f %15.3f\n", zooms[z], step, cutOverExact[0][step][z],
                   medianOf(tableOverExact[step][z]), cutOverWhole[0][step][z]);
        }
    }
    printf("\nexaggeration %d (the table's is %d): the view alone trims the faces turned away\n",
           HIGHEST_EXAGGERATION, startFactor);
    printf("%-6s %-5s %14s %14s %14s %16s %16s\n", "zoom", "step", "culled/exact", "culled/whole",
           "exact/whole", "at start: c/w", "at start: e/w");
    double worstExact = 0.0;
    for (int step : {1, 3}) {
        for (int z = 0; z < ZOOM_COUNT; z++) {
            worstExact = std::max(worstExact, cutOverExact[0][step][z]);
            printf("%-6g %-5d %14.3f %14.3f %14.3f %16.3f %16.3f\n", zooms[z], step,
                   cutOverExact[1][step][z], cutOverWhole[1][step][z], exactOverWhole[1][step][z],
                   cutOverWhole[0][step][z], exactOverWhole[0][step][z]);
        }
    }

    printf(
        "\nwhole culled frame / its bare drawing, medians over the views, three runs (target "
        "at most 1.10 in each):\n");
    for (int run = 0; run < 3; run++) {
        printf(
            "  run %d: step 1 %.3f, step 2 %.3f, step 3 %.3f (worst of any view and drawing "
            "%.3f)\n",
            run + 1, frameOfStep[run][1], frameOfStep[run][2], frameOfStep[run][3], worst[run]);
    }
    printf(
        "culled / exact trim at the start relief, worst over zooms and steps: %.3f (target at "
        "most 1.15)\n",
        worstExact);
    printf(
        "default zoom, culled / whole frame, medians over the views: step 1 %.3f, step 3 "
        "%.3f\n",
        cutOfStep[1], cutOfStep[3]);
    printf(
        "step 1, %s, full HUD: frame with the profile plot %.2f ms, without %.2f ms, with / "
        "without %.3f (target at most 1.02)\n",
        views[0].name, medianOf(withPlot), medianOf(withoutPlot),
        medianRatio(withPlot, withoutPlot));
    printf(
        "step 1, %s turning, full HUD: frame with the scale bar, north arrow, legend units and "
        "NoData swatch %.2f ms, without %.2f ms, with / without %.3f (target at most 1.02)\n",
        views[0].name, medianOf(withAids), medianOf(withoutAids),
        medianRatio(withAids, withoutAids));
    return 0;
}
