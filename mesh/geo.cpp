#include "mesh/geo.h"

#include <algorithm>
#include <cmath>

#include "base/viewer_state.h"
#include "data/loader.h"

namespace {

// Where in its cell a grid point stands, in cells from the cell's north-west corner.
double firstPoint() {
    return viewer.cellCentres ? 0.5 : 0.0;
}

}  // namespace

double gridLongitude(double col) {
    const double width = std::fabs(viewer.exactEast - viewer.exactWest);
    const double longitude = viewer.exactWest + width * (col + firstPoint()) / viewer.gridCols;
    // Between the last column of a whole globe and the first, past the eastern edge.
    return viewer.wholeGlobe && longitude > viewer.exactEast ? longitude - 360.0 : longitude;
}

double gridLatitude(double row) {
    const double height = std::fabs(viewer.exactNorth - viewer.exactSouth);
    return viewer.exactNorth - height * (row + firstPoint()) / viewer.gridRows;
}

double gridColumnOf(double longitude) {
    const double width = std::fabs(viewer.exactEast - viewer.exactWest);
    return (longitude - viewer.exactWest) / width * viewer.gridCols - firstPoint();
}

double gridRowOf(double latitude) {
    const double height = std::fabs(viewer.exactNorth - viewer.exactSouth);
    return (viewer.exactNorth - latitude) / height * viewer.gridRows - firstPoint();
}

SphereLayout sphereLayout() {
    SphereLayout s{};
    const int cols = viewer.gridCols;
    const int rows = viewer.gridRows;
    s.lngStep = static_cast<float>(viewer.exactEast - viewer.exactWest) / cols;
    s.north = static_cast<float>(viewer.exactNorth);
    if (viewer.cellCentres) {
        s.latStep = static_cast<float>(viewer.exactNorth - viewer.exactSouth) / rows;
        s.firstRow = 0.5f;
        s.nudged = false;
    } else {
        // The first and last rows lie on the bounds themselves.
        s.latStep = static_cast<float>(viewer.exactNorth - viewer.exactSouth) / (rows - 1);
        s.firstRow = 0.0f;
        s.nudged = true;
    }
    return s;
}

PatchLayout patchLayout() {
    PatchLayout p{};
    patchExtent(&p.width, &p.height);
    p.firstPoint = static_cast<float>(firstPoint());
    return p;
}

bool needsPoleCaps() {
    return viewer.cellCentres && viewer.wholeGlobe;
}

int coordinateDecimals() {
    const double cell =
        std::min(std::fabs(viewer.exactEast - viewer.exactWest) / viewer.gridCols,
                 std::fabs(viewer.exactNorth - viewer.exactSouth) / viewer.gridRows);
    if (!(cell > 0.0) || !std::isfinite(cell)) return 2;
    // One unit of the last decimal no larger than a cell, within what a double holds.
    const int decimals = static_cast<int>(std::ceil(-std::log10(cell) - 1e-9));
    return std::clamp(decimals, 2, 9);
}

double gridSpacingKm() {
    double eastWest = 0.0;
    double northSouth = 0.0;
    datasetGroundKm(&eastWest, &northSouth);
    return std::min(eastWest / viewer.gridCols, northSouth / viewer.gridRows);
}
