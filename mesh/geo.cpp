#include "mesh/geo.h"

#include <cmath>

#include "app/viewer_state.h"

double gridLongitude(double col) {
    const double width = std::fabs(viewer.exactEast - viewer.exactWest);
    return viewer.exactWest + width * col / viewer.gridCols;
}

double gridLatitude(double row) {
    const double height = std::fabs(viewer.exactNorth - viewer.exactSouth);
    return viewer.exactNorth - height * row / viewer.gridRows;
}
