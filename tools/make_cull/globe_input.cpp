/*
 * Loads the globe of a launch file in stages: launch values, description, heights, then vertex
 * positions, with `viewer` carrying the results from one stage to the next. The grid is checked
 * before the paths are built and the area before the heights are opened, so a globe of the wrong
 * kind stops before the long read.
 */
#include "tools/make_cull/globe_input.h"

#include <unistd.h>

#include <cstdio>

#include "app/startup.h"
#include "base/console.h"
#include "base/platform.h"
#include "base/viewer_state.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/heights.h"
#include "data/launch.h"
#include "data/loader.h"
#include "mesh/vertices.h"
#include "render/cull.h"

void readGlobe(const char* launchPath) {
    readLaunchFileAt(launchPath, launchPath);
    if (viewer.gridCols != MAX_GRID || viewer.gridRows != MAX_GRID || viewer.sphereFlag != 1) {
        fatalError(
            "\n<ERROR> %s names a %d x %d grid with sphere flag %d; a cull table needs a "
            "%d x %d whole globe with sphere flag 1 - Press any key",
            launchPath, viewer.gridCols, viewer.gridRows, viewer.sphereFlag, MAX_GRID, MAX_GRID);
    }

    useLaunchFolder(launchPath);
    buildPaths();

    readDescription();
    // The viewer's own test, so a table is made exactly for the areas the viewer reads it for.
    if (!isWholeGlobe()) {
        fatalError(
            "\n<ERROR> %s spans %lld x %lld degrees; a cull table needs a whole globe of 360 x "
            "180 - Press any key",
            viewer.descriptionPath, static_cast<long long>(viewer.areaEast) - viewer.areaWest,
            static_cast<long long>(viewer.areaNorth) - viewer.areaSouth);
    }
    viewer.wholeGlobe = true;

    printf("Loading %s ", viewer.heightPath);
    // The text has no newline, so without the flush it could stay in the buffer while the heights
    // load.
    fflush(stdout);
    FILE* heights = openRegularFile(viewer.heightPath, "rb");
    if (heights == nullptr) {
        fatalError("\n<ERROR> Cannot open %s - Press any key", viewer.heightPath);
    }
    // Only a capital B picks the bitmap reader; any other first letter means raw heights.
    if (viewer.heightExt[0] == 'B') {
        readBmpHeights(heights);
    } else {
        readRawHeights(heights);
    }
    fclose(heights);
    endProgress();

    settleHeights();
    buildVertexPositions(1.0f);
}
