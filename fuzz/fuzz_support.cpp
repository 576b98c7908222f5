/*
 * Sets up the viewer's global state for one input, runs a reader on it and checks the result.
 * fuzzHeightReader shows the full path: reset, grid sides, paths, input file, fence, reader, fence
 * check, then the rest of the load for a small grid. The helpers share the viewer, the grid arrays
 * and one folder, so inputs must run one after another. A broken rule ends the process through
 * require.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <cmath>
#include <vector>

#include "app/load.h"
#include "app/startup.h"
#include "base/viewer_state.h"
#include "colour/scales.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/loader.h"
#include "mesh/normals.h"
#include "ui/hud.h"
#include "ui/markers.h"

namespace {

char folder[PATH_CAP];  // private folder with its trailing "/", made on first use

constexpr int16_t fenceHeight = 0x5a5a;
constexpr Colour fenceColour = {0xa5, 0x5a, 0xa5, 0x5a};

void removeFolder() {
    DIR* dir = opendir(folder);
    if (dir == nullptr) return;
    char path[PATH_CAP + 256];
    while (dirent* entry = readdir(dir)) {
        // Passes over "." and ".."; the other entries must go first because rmdir removes only an
        // empty folder.
        if (entry->d_name[0] == '.') continue;
        snprintf(path, sizeof path, "%s%s", folder, entry->d_name);
        unlink(path);
    }
    closedir(dir);
    rmdir(folder);
}

// Memory-backed when the machine has /dev/shm: every input is written there once.
void makeFolder() {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    snprintf(folder, sizeof folder, "%s/ulvaro-fuzz-XXXXXX", base);
    // mkdtemp replaces the X characters in folder itself, so the array then holds the real name.
    if (mkdtemp(folder) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    strcat(folder, "/");
    // Runs on a normal exit; abort skips it, and the folder then stays behind.
    atexit(removeFolder);
}

bool insideStore(int col, int row) {
    return col < MAX_GRID && row < MAX_GRID;
}

}  // namespace

// The folder is made on the first call only and then serves every later input of the process.
void resetViewer() {
    if (folder[0] == '\0') makeFolder();
    resetProgramState();
    strcpy(viewer.exeDir, folder);
}

void usePrivateDataset(const char* heightExt) {
    strcpy(viewer.datasetName, "crater");
    strcpy(viewer.dataDir, folder);
    snprintf(viewer.heightExt, sizeof viewer.heightExt, "%s", heightExt);
    buildPaths();
}

void writeInput(const char* name, const uint8_t* data, size_t size) {
    char path[PATH_CAP + 64];
    snprintf(path, sizeof path, "%s%s", folder, name);
    FILE* file = fopen(path, "wb");
    // Opening with "wb" empties the file, so a shorter input keeps no tail of the one before. The
    // close is checked too, since buffered bytes may fail to reach the file only then.
    if (file == nullptr || fwrite(data, 1, size, file) != size || fclose(file) != 0) {
        perror(path);
        abort();
    }
}

// Bytes 0 to 251 give sides 2 to 49, for example 100 gives 2 + 4 = 6. Bytes 252 to 255 give
// MAX_GRID - 3 up to MAX_GRID itself.
int gridSide(uint8_t byte) {
    return byte < 252 ? 2 + byte % 48 : MAX_GRID - (255 - byte);
}

void fenceGrid() {
    for (int col = 0; col < viewer.gridCols; col++) {
        // The rows of a column lie next to each other in the store, so one memset clears the whole
        // column.
        memset(&cells[cellIndex(col, 0)], 0, sizeof cells[0] * viewer.gridRows);
        memset(&colours[cellIndex(col, 0)], 0, sizeof colours[0] * viewer.gridRows);
    }
    // Row gridRows of a column is row 0 of the next one when the grid is full height, so the
    // fence only stands where it lies outside every grid point.
    for (int col = 0; col <= viewer.gridCols; col++) {
        if (!insideStore(col, viewer.gridRows)) break;
        cells[cellIndex(col, viewer.gridRows)].height = fenceHeight;
        colours[cellIndex(col, viewer.gridRows)] = fenceColour;
    }
    for (int row = 0; row <= viewer.gridRows; row++) {
        if (!insideStore(viewer.gridCols, row)) break;
        cells[cellIndex(viewer.gridCols, row)].height = fenceHeight;
        colours[cellIndex(viewer.gridCols, row)] = fenceColour;
    }
}

// Walks the same points under the same insideStore limits as fenceGrid, so it looks only at points
// that were marked; change the two together.
bool fenceIntact() {
    auto marked = [](int col, int row) {
        const Colour& c = colours[cellIndex(col, row)];
        return cells[cellIndex(col, row)].height == fenceHeight && c.r == fenceColour.r &&
               c.g == fenceColour.g && c.b == fenceColour.b && c.a == fenceColour.a;
    };
    for (int col = 0; col <= viewer.gridCols; col++) {
        if (!insideStore(col, viewer.gridRows)) break;
        if (!marked(col, viewer.gridRows)) return false;
    }
    for (int row = 0; row <= viewer.gridRows; row++) {
        if (!insideStore(viewer.gridCols, row)) break;
        if (!marked(viewer.gridCols, row)) return false;
    }
    return true;
}

void finishHeightLoad() {
    // Fixed values take the place of a description and a launch file. They are set before
    // isWholeGlobe and the build steps, which are not handed them as arguments.
    setArea(-180, 180, 90, -90);
    viewer.bodyRadiusKm = 3397;
    viewer.sphereFlag = 1;
    viewer.exaggeration = 10;
    viewer.seaLevel = 0;
    viewer.launchLow = -4000;
    viewer.launchMid = 0;
    viewer.launchHigh = 8000;
    viewer.wholeGlobe = isWholeGlobe();
    applyBodyPreset();
    buildColourRamp(RAMP_STEPS);
    buildTerrain();
    require(positionsFinite(), "every vertex position is a number");
    layOutHudWithMarkers();
}

void layOutHudWithMarkers() {
    viewer.hudMode = 2;
    viewer.markerCount = 2;
    viewer.markerCol[0] = 1;
    viewer.markerRow[0] = 1;
    // With 5 columns the second marker goes to column 3. With 2 columns, gridCols - 2 would be 0,
    // so column 1 is used; on the smallest grids both markers share a point.
    viewer.markerCol[1] = viewer.gridCols - 2 > 1 ? viewer.gridCols - 2 : 1;
    viewer.markerRow[1] = viewer.gridRows - 2 > 1 ? viewer.gridRows - 2 : 1;
    static HudLayout layout;
    layoutHud(&layout);
}

bool positionsFinite() {
    for (int col = 0; col < viewer.gridCols; col++) {
        for (int row = 0; row < viewer.gridRows; row++) {
            const Position& p = positions[cellIndex(col, row)];
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
        }
    }
    return true;
}

void fuzzInputsUpTo(int* argc, char*** argv, size_t readerCap) {
    for (int i = 1; i < *argc; i++) {
        if (strncmp((*argv)[i], "-max_len=", 9) == 0) return;
    }
    // libFuzzer parses the arguments after this returns, and keeps pointing into them.
    static char flag[48];
    // A readerCap of 4096 gives -max_len=5120, enough to try files that run past what the reader
    // looks at.
    snprintf(flag, sizeof flag, "-max_len=%zu", readerCap + 1024);
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    // The caller's pointers are copied to a new array with room for the flag; the closing null is
    // not counted in argc.
    args.push_back(flag);
    args.push_back(nullptr);
    *argc += 1;
    *argv = args.data();
}

void require(bool holds, const char* rule) {
    if (holds) return;
    // The sanitizers' report stream stays open when the fuzzer silences the target's output.
    char summary[256];
    snprintf(summary, sizeof summary, "broken rule: %s", rule);
    __sanitizer_report_error_summary(summary);
    abort();
}

void fuzzHeightReader(const uint8_t* data, size_t size, const char* heightExt, const char* name,
                      void (*reader)(FILE*)) {
    // Without both grid bytes there is no input to run.
    if (size < 2) return;
    resetViewer();
    viewer.gridCols = gridSide(data[0]);
    viewer.gridRows = gridSide(data[1]);
    usePrivateDataset(heightExt);
    writeInput(name, data + 2, size - 2);
    // Needs the grid sides set above, and must come before the reader because it also clears the
    // grid.
    fenceGrid();
    FILE* file = fopen(viewer.heightPath, "rb");
    require(file != nullptr, "the input file opens");
    const int status = runUntilStop([file, reader] { reader(file); });
    // Reached after an error stop as well, since runUntilStop catches it; the reader must
    // therefore leave the file open.
    fclose(file);
    require(status < 0 || status == 1, "an error stop ends the process with status 1");
    // Checked before the return below, so an overrun followed by an error stop is still reported.
    require(fenceIntact(), "the reader writes only inside the grid");
    // The limit counts points, not sides: 49 x 49 is 2401 and goes on, and so does 2 x 1404 with
    // 2808, while 4 x 1404 with 5616 ends here.
    if (status >= 0 || viewer.gridCols * viewer.gridRows > 64 * 64) return;
    finishHeightLoad();
}
