#include "tools/make_cull/globe_input.h"

#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "app/startup.h"
#include "app/viewer_state.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/heights.h"
#include "data/loader.h"
#include "mesh/vertices.h"
#include "render/cull.h"

void readGlobe(const char* launchPath) {
    FILE* file = fopen(launchPath, "r");
    if (file == nullptr) fatalError("\n<ERROR> Cannot open %s - Press any key", launchPath);
    // Eleven short lines; anything past this much cannot belong to a valid launch file.
    static char text[16 * 1024];
    const size_t length = fread(text, 1, sizeof text, file);
    fclose(file);
    const LaunchFields fields = parseLaunchFile(text, length);
    if (fields.longLine != 0) {
        fatalError("\n<ERROR> %s line %d is longer than %d characters - Press any key", launchPath,
                   fields.longLine, TEXT_CAP - 1);
    }
    if (fields.converted < 11) {
        fatalError("\n<ERROR> %s holds %d of its 11 values - Press any key", launchPath,
                   fields.converted);
    }
    if (viewer.gridCols != MAX_GRID || viewer.gridRows != MAX_GRID || viewer.sphereFlag != 1) {
        fatalError(
            "\n<ERROR> %s names a %d x %d grid with sphere flag %d; a cull table needs a "
            "%d x %d whole globe with sphere flag 1 - Press any key",
            launchPath, viewer.gridCols, viewer.gridRows, viewer.sphereFlag, MAX_GRID, MAX_GRID);
    }

    // The launch file's folder stands in for the executable's, as the viewer reads its launch
    // file from there; the data folder is used as written, like the viewer does.
    const char* slash = strrchr(launchPath, '/');
    const size_t folder = slash == nullptr ? 0 : static_cast<size_t>(slash - launchPath) + 1;
    if (folder >= sizeof viewer.exeDir) {
        fatalError("\n<ERROR> Path %s is longer than %d characters - Press any key", launchPath,
                   PATH_CAP - 1);
    }
    memcpy(viewer.exeDir, launchPath, folder);
    viewer.exeDir[folder] = '\0';
    buildPaths();

    readDescription();
    if (viewer.areaEast - viewer.areaWest != 360 || viewer.areaNorth - viewer.areaSouth != 180) {
        fatalError(
            "\n<ERROR> %s spans %d x %d degrees; a cull table needs a whole globe of 360 x 180 "
            "- Press any key",
            viewer.descriptionPath, viewer.areaEast - viewer.areaWest,
            viewer.areaNorth - viewer.areaSouth);
    }
    viewer.wholeGlobe = true;

    printf("Loading %s ", viewer.heightPath);
    fflush(stdout);
    FILE* heights = fopen(viewer.heightPath, "rb");
    if (heights == nullptr) {
        fatalError("\n<ERROR> Cannot open %s - Press any key", viewer.heightPath);
    }
    if (viewer.heightExt[0] == 'B') {
        readBmpHeights(heights);
    } else {
        readRawHeights(heights);
    }
    fclose(heights);
    printf(" \b\n");
    viewer.progressCount = 0;

    viewer.verticalScale = computeVerticalScale();
    applySeaLevel();
    shiftHeights();
    buildVertexPositions(1.0f);
}

void writeCullTable() {
    FILE* file = fopen(viewer.cullPath, "wb");
    if (file == nullptr) fatalError("\n<ERROR> Cannot write %s - Press any key", viewer.cullPath);
    const size_t written = fwrite(cullTable, 1, sizeof cullTable, file);
    if (fclose(file) != 0 || written != sizeof cullTable) {
        fatalError("\n<ERROR> Wrote %zu of the %zu bytes of %s - Press any key", written,
                   sizeof cullTable, viewer.cullPath);
    }
}
