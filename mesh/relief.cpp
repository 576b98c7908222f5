#include "mesh/relief.h"

#include <algorithm>
#include <cstdint>

#include "base/viewer_state.h"
#include "data/grid.h"
#include "data/launch.h"
#include "data/scene.h"
#include "mesh/geo.h"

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
        return static_cast<float>(viewer.exaggeration * range / (northSouth * 1000.0) * height);
    }
    const long long span = static_cast<long long>(viewer.areaNorth) - viewer.areaSouth;
    const double perDegree = range / static_cast<double>(span * 58900);
    const double size =
        viewer.sphereFlag == 1 ? static_cast<double>(span) * 0.7853981635 : PATCH_SIZE;
    return static_cast<float>(viewer.exaggeration * perDegree * size);
}

// A height the 16-bit store cannot hold takes the store's nearest end instead of wrapping round:
// a sea level or a height range beyond it would otherwise turn summits into pits.
static int16_t storedHeight(double height) {
    return static_cast<int16_t>(static_cast<int>(std::clamp(height, -32768.0, 32767.0)));
}

void settleHeights() {
    viewer.verticalScale = computeVerticalScale();
    applySeaLevel();
    shiftHeights();
}

void applySeaLevel() {
    if (viewer.seaLevel == NO_SEA) return;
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
    return std::min(0.0, static_cast<double>(storedHeight(floor - viewer.heightMin)));
}

void shiftHeights() {
    // Points without data take the lowest real height, so the geometry and the normals see no
    // pit or spike where the data stops. The reader's lowest skips zeros: when every real
    // height is zero, the highest (zero) is the lowest real height.
    const int16_t noDataHeight =
        storedHeight(std::min(viewer.heightMin, viewer.heightMax) - viewer.heightMin);
    viewer.heightMax = viewer.heightMax - viewer.heightMin;
    const double base = viewer.heightMin;
    const bool withNoData = viewer.noDataSet;
    for (int x = 0; x < viewer.gridCols; x++) {
        HeightCell* column = &cells[cellIndex(x, 0)];
        const uint8_t* missing = &noDataCells[cellIndex(x, 0)];
        for (int y = 0; y < viewer.gridRows; y++) {
            const int16_t shifted = storedHeight(column[y].height - base);
            column[y].height = withNoData && missing[y] != 0 ? noDataHeight : shifted;
        }
    }
}
