/*
 * Sets the viewer's start values and body preset, and turns the heights read into the ones the
 * mesh uses. Settings and bounds are taken from `viewer`, and the heights are changed in place in
 * the shared cells. The start values have to come before the preset, which may leave the colour
 * scale alone. The ground and patch measures feed the vertical scale, so relief and outline of a
 * flat patch with exact bounds share one scale.
 */
#include "data/loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/viewer_state.h"
#include "data/grid.h"
#include "data/launch.h"
#include "data/scene.h"

void setLoadStartValues() {
    viewer.zoom = START_ZOOM;
    viewer.panX = 0.0f;
    viewer.panY = 0.0f;
    viewer.panDrag = PanDrag{};
    viewer.framesCounted = 0.0;
    viewer.trianglesDrawn = 0;
    viewer.lightingOn = true;
    viewer.specularOn = false;
    viewer.colourScale = 3;
    viewer.hudMode = 2;
    viewer.contoursOn = false;
    viewer.flyFrames = 0;
    viewer.contourInterval = 400;
    viewer.wholeGlobe = false;
}

bool isWholeGlobe() {
    // Bounds come from a file and may lie anywhere in int; their differences may not.
    const long long height = static_cast<long long>(viewer.areaNorth) - viewer.areaSouth;
    const long long width = static_cast<long long>(viewer.areaEast) - viewer.areaWest;
    return height == 180 && width == 360 && viewer.sphereFlag == 1;
}

const BodyPreset BODY_PRESETS[BODY_PRESET_COUNT] = {
    {"Earth", 4.0f, 0, 2, -1},
    {"Mars", 2.0f, 0, 1, -1},
    {"Venus", 2.0f, 0, 2, 1},
    {"Lunar", 2.0f, 1, 3, 1},
};

void applyBodyPreset() {
    for (const BodyPreset& preset : BODY_PRESETS) {
        // The comparison is exact, case included; a name that matches no preset leaves all four
        // fields untouched.
        if (strcmp(viewer.bodyName, preset.name) != 0) continue;
        viewer.normalFactor = preset.normalFactor;
        viewer.directionalLight = preset.directionalLight;
        viewer.resolution = preset.resolution;
        if (preset.colourScale >= 0) viewer.colourScale = preset.colourScale;
    }
}

// Holds only before shiftHeights: that turns heightMax into the range but keeps heightMin, so a
// later call would subtract the lowest height twice. Afterwards verticalScaleFor takes the range
// directly.
float computeVerticalScale() {
    return verticalScaleFor(static_cast<double>(viewer.heightMax - viewer.heightMin));
}

float verticalScaleFor(double range) {
    if (viewer.cellCentres && viewer.sphereFlag != 1) {
        double eastWest = 0.0;
        double northSouth = 0.0;
        datasetGroundKm(&eastWest, &northSouth);
        float width = 0.0f;
        float height = 0.0f;
        patchExtent(&width, &height);
        // Both lengths are in metres before the patch height turns them into scene units: a range
        // of 5000 m at exaggeration 10 over 1000 km on a patch 100 high gives 5.
        return static_cast<float>(viewer.exaggeration * range / (northSouth * 1000.0) * height);
    }
    const long long span = static_cast<long long>(viewer.areaNorth) - viewer.areaSouth;
    // The product stays in long long because span times 58900 passes int beyond 36459 degrees. A
    // range of 5890 m over 10 degrees gives 0.01 per degree, which is 1 unit on a flat patch at
    // exaggeration 1.
    const double perDegree = range / static_cast<double>(span * 58900);
    const double size =
        viewer.sphereFlag == 1 ? static_cast<double>(span) * 0.7853981635 : PATCH_SIZE;
    return static_cast<float>(viewer.exaggeration * perDegree * size);
}

void groundExtentKm(double west, double east, double north, double south, double radiusKm,
                    double* eastWest, double* northSouth) {
    const double kmPerDegree = radiusKm * PI / 180.0;
    // Parallels shrink with the cosine of the latitude, so one taken halfway stands for the whole
    // area: around 60 degrees a degree east-west is half as long as one north-south.
    const double middle = (north + south) / 2.0 * PI / 180.0;
    *eastWest = std::fabs(east - west) * std::cos(middle) * kmPerDegree;
    *northSouth = std::fabs(north - south) * kmPerDegree;
}

void datasetGroundKm(double* eastWest, double* northSouth) {
    groundExtentKm(viewer.exactWest, viewer.exactEast, viewer.exactNorth, viewer.exactSouth,
                   viewer.bodyRadiusKm, eastWest, northSouth);
}

void patchExtent(float* width, float* height) {
    *width = PATCH_SIZE;
    *height = PATCH_SIZE;
    if (!viewer.cellCentres) return;
    double eastWest = 0.0;
    double northSouth = 0.0;
    datasetGroundKm(&eastWest, &northSouth);
    const double longer = std::max(eastWest, northSouth);
    // Written as a negation so that a NaN keeps the square patch too, as does an area without
    // extent, which would divide by zero. Otherwise ground of 500 by 1000 km becomes 50 by 100
    // units.
    if (!(longer > 0.0)) return;
    *width = static_cast<float>(PATCH_SIZE * eastWest / longer);
    *height = static_cast<float>(PATCH_SIZE * northSouth / longer);
}

void printDatasetDetails() {
    printf("\nDATASET DETAILS");
    printf("\nMesh Size          %d x %d", viewer.gridCols, viewer.gridRows);
    printf("\nArea (N S E W)     %d %d %d %d", viewer.areaNorth, viewer.areaSouth, viewer.areaEast,
           viewer.areaWest);
    printf("\nTopology(m)        %d -> %d", static_cast<int>(viewer.heightMin),
           static_cast<int>(viewer.heightMax));
    if (viewer.descriptionExtras) {
        printf("\nExact (N S E W)    %.6f %.6f %.6f %.6f  Radius %.1f km", viewer.exactNorth,
               viewer.exactSouth, viewer.exactEast, viewer.exactWest, viewer.bodyRadiusKm);
    }
    printf("\n\n");
}

// A height the 16-bit store cannot hold takes the store's nearest end instead of wrapping round:
// a sea level or a height range beyond it would otherwise turn summits into pits.
static int16_t storedHeight(double height) {
    // The clamp has to come before the cast, since converting a double outside int is undefined. A
    // fraction is cut toward zero.
    return static_cast<int16_t>(static_cast<int>(std::clamp(height, -32768.0, 32767.0)));
}

// The order matters: the scale needs heightMax before the shift makes it a range, and the sea
// level is compared with heights that still count from the source's zero.
void settleHeights() {
    viewer.verticalScale = computeVerticalScale();
    applySeaLevel();
    shiftHeights();
}

void applySeaLevel() {
    if (viewer.seaLevel == NO_SEA) return;
    // All points below the sea share this one floor: with a sea level of -2000, both -2010 and
    // -7000 become -2500. heightMin is not updated.
    const int16_t lowered = storedHeight(static_cast<double>(viewer.seaLevel) - SEA_FLOOR_DEPTH);
    for (int x = 0; x < viewer.gridCols; x++) {
        for (int y = 0; y < viewer.gridRows; y++) {
            HeightCell& cell = cells[cellIndex(x, y)];
            if (cell.height < viewer.seaLevel) cell.height = lowered;
        }
    }
}

double lowestStoredHeight() {
    if (viewer.seaLevel == NO_SEA) return 0.0;
    const double floor = storedHeight(static_cast<double>(viewer.seaLevel) - SEA_FLOOR_DEPTH);
    // Repeats the steps of applySeaLevel and shiftHeights for a point on the sea floor. Sea level
    // -2000 and a lowest height of -2200 give -2500 + 2200 = -300; a floor above the lowest height
    // gives 0.
    return std::min(0.0, static_cast<double>(storedHeight(floor - viewer.heightMin)));
}

void shiftHeights() {
    // Points without data take the lowest real height, so the geometry and the normals see no
    // pit or spike where the data stops. The reader's lowest skips zeros: when every real
    // height is zero, the highest (zero) is the lowest real height.
    const int16_t noDataHeight =
        storedHeight(std::min(viewer.heightMin, viewer.heightMax) - viewer.heightMin);
    // noDataHeight has to be taken before this, while heightMax is still a height. Heights from
    // -1200 to 3000 leave 4200 here.
    viewer.heightMax = viewer.heightMax - viewer.heightMin;
    const double base = viewer.heightMin;
    const bool withNoData = viewer.noDataSet;
    for (int x = 0; x < viewer.gridCols; x++) {
        HeightCell* column = &cells[cellIndex(x, 0)];
        const uint8_t* missing = &noDataCells[cellIndex(x, 0)];
        for (int y = 0; y < viewer.gridRows; y++) {
            // The difference is formed in double and then clamped: 30000 above a base of -10000 is
            // stored as 32767, not wrapped to a negative height.
            const int16_t shifted = storedHeight(column[y].height - base);
            column[y].height = withNoData && missing[y] != 0 ? noDataHeight : shifted;
        }
    }
}
