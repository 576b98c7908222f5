#include "app/detail.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/file_mode.h"
#include "app/load.h"
#include "mesh/geo.h"
#include "render/trackball.h"

namespace {

// The import options of a level of the file shown: the command line's, with the level's
// window and shape. A closer level keeps the colour thresholds of the one it was made from, so
// that a height keeps its colour from level to level.
ImportOptions levelOptions(int fileIndex, const DetailLevel& level) {
    ImportOptions options = fileSession.options;
    options.source = viewer.files[fileIndex];
    options.shape = level.shape;
    if (level.whole) return options;
    options.hasWindow = true;
    memcpy(options.window, level.window, sizeof options.window);
    options.cols = 0;
    options.rows = 0;
    options.hasThresholds = true;
    options.thresholds[0] = viewer.launchLow;
    options.thresholds[1] = viewer.launchMid;
    options.thresholds[2] = viewer.launchHigh;
    return options;
}

// The whole file as the command line opens it: the first level of its stack.
DetailLevel wholeFile() {
    DetailLevel level = {};
    level.whole = true;
    level.shape = fileSession.options.shape;
    return level;
}

// The file shown, by the name the command line gave it.
const char* fileShown() {
    return viewer.files[viewer.fileIndex];
}

// Shows the entry's dataset in place of the terrain.
void showEntry(const CacheEntry& entry) {
    useCacheEntry(entry);
    reloadTerrain();
}

void closerKey() {
    lookCloser();
}

void backKey() {
    lookBack();
}

void nextFileKey() {
    showFile(1);
}

void previousFileKey() {
    showFile(-1);
}

}  // namespace

DetailLevel closerLevel(const ViewRegion& region) {
    DetailLevel level = {};
    level.whole = false;
    level.window[0] = region.west;
    level.window[1] = region.east;
    level.window[2] = region.north;
    level.window[3] = region.south;
    const double middle = 0.5 * (region.north + region.south) * RADIANS_PER_DEGREE;
    const double across = (region.east - region.west) * std::cos(middle);
    const double wide = std::fmax(region.north - region.south, across);
    level.shape = viewer.sphereFlag == 1 && wide >= PARTIAL_SPHERE_DEGREES ? 1 : 0;
    return level;
}

bool pushDetailLevel(const DetailLevel& level) {
    if (viewer.levelCount < 1 || viewer.levelCount >= MAX_DETAIL_LEVELS) return false;
    DetailLevel& shown = viewer.levels[viewer.levelCount - 1];
    memcpy(shown.bodyMatrix, viewer.objectTrackball.matrix, sizeof shown.bodyMatrix);
    shown.zoom = viewer.zoom;
    shown.panX = viewer.panX;
    shown.panY = viewer.panY;
    viewer.levels[viewer.levelCount++] = level;
    return true;
}

bool popDetailLevel() {
    if (viewer.levelCount <= 1) return false;
    viewer.levelCount--;
    return true;
}

void keepGroundInPlace(const float matrix[16], double oldFirst, double newFirst, float out[16]) {
    // A ground point's angle round the axis is its longitude less that of the grid's first
    // column: the new grid turns the body by the difference, which the rotation turns back.
    float turn[16];
    rotationMatrix(static_cast<float>(newFirst - oldFirst), 0.0f, 1.0f, 0.0f, turn);
    multiplyMatrices(matrix, turn, out);
}

bool lookCloser() {
    if (viewer.fileCount == 0) return false;
    ViewRegion region;
    regionInView(&region);
    if (!region.any) {
        printf("Closer     the window shows none of %s\n", fileShown());
        return false;
    }
    if (region.wholeGrid) {
        printf(
            "Closer     the whole of the grid is in view: zoom in (Up) on the part to look "
            "closer at\n");
        return false;
    }
    if (viewer.levelCount >= MAX_DETAIL_LEVELS) {
        printf("Closer     %d levels are as close as it goes: go back (Backspace) first\n",
               MAX_DETAIL_LEVELS);
        return false;
    }
    const DetailLevel level = closerLevel(region);
    printf("Closer     longitude %.6f to %.6f, latitude %.6f to %.6f, as a %s\n", region.west,
           region.east, region.south, region.north, level.shape == 1 ? "sphere" : "flat patch");
    fflush(stdout);
    CacheEntry entry;
    if (!openCachedImport(fileSession, levelOptions(viewer.fileIndex, level), &entry)) {
        printf("Closer     the terrain stays as it was\n");
        fflush(stdout);
        return false;
    }
    float matrix[16];
    memcpy(matrix, viewer.objectTrackball.matrix, sizeof matrix);
    const float zoom = viewer.zoom;
    const double firstColumn = gridLongitude(0.0);
    pushDetailLevel(level);
    showEntry(entry);
    // A sphere keeps the view: the same ground, now finer. A flat patch shows the part whole,
    // north up, from its start view.
    if (level.shape == 1) {
        keepGroundInPlace(matrix, firstColumn, gridLongitude(0.0), viewer.objectTrackball.matrix);
        viewer.zoom = zoom;
    }
    return true;
}

bool lookBack() {
    if (viewer.fileCount == 0) return false;
    if (viewer.levelCount <= 1) {
        printf("Back       %s is shown whole already\n", fileShown());
        return false;
    }
    const DetailLevel& below = viewer.levels[viewer.levelCount - 2];
    printf("Back       to detail %d of %s\n", viewer.levelCount - 1, fileShown());
    fflush(stdout);
    CacheEntry entry;
    if (!openCachedImport(fileSession, levelOptions(viewer.fileIndex, below), &entry)) {
        printf("Back       the terrain stays as it was\n");
        fflush(stdout);
        return false;
    }
    popDetailLevel();
    showEntry(entry);
    const DetailLevel& shown = viewer.levels[viewer.levelCount - 1];
    memcpy(viewer.objectTrackball.matrix, shown.bodyMatrix, sizeof shown.bodyMatrix);
    viewer.zoom = shown.zoom;
    viewer.panX = shown.panX;
    viewer.panY = shown.panY;
    return true;
}

bool showFile(int step) {
    const int count = viewer.fileCount;
    if (count < 2) {
        if (count == 1) printf("Files      %s is the only file given\n", fileShown());
        return false;
    }
    for (int k = 1; k < count; k++) {
        const int index = ((viewer.fileIndex + k * step) % count + count) % count;
        printf("File       %s, %d of %d\n", viewer.files[index], index + 1, count);
        fflush(stdout);
        CacheEntry entry;
        if (!openCachedImport(fileSession, levelOptions(index, wholeFile()), &entry)) continue;
        viewer.fileIndex = index;
        viewer.levelCount = 1;
        viewer.levels[0] = wholeFile();
        showEntry(entry);
        return true;
    }
    printf("Files      none of the other files can be shown; %s stays\n", fileShown());
    fflush(stdout);
    return false;
}

void handTerrainKeys() {
    viewer.levels[0] = wholeFile();
    viewer.levelCount = 1;
    viewer.terrainKeys = {closerKey, backKey, nextFileKey, previousFileKey};
}
