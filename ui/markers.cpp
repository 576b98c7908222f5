#include "ui/markers.h"

#include <algorithm>
#include <cmath>

#include "base/viewer_state.h"
#include "colour/scales.h"
#include "data/grid.h"
#include "data/scene.h"
#include "mesh/geo.h"
#include "ui/readout.h"

namespace {

// From this distance up the HUD shows a tenth of a km.
constexpr double TENTHS_FROM_KM = 10.0;

}  // namespace

bool markablePoint(int col, int row) {
    return col >= 1 && col <= viewer.gridCols - 2 && row >= 1 && row <= viewer.gridRows - 2;
}

static void blacken(int col, int row) {
    Colour& colour = colours[cellIndex(col, row)];
    colour.r = 0;
    colour.g = 0;
    colour.b = 0;
}

void placeMarker(int col, int row) {
    const int k = viewer.markerCount;
    viewer.markerCol[k] = col;
    viewer.markerRow[k] = row;
    viewer.markerCount = static_cast<int8_t>(k + 1);
    blacken(col, row);
    blacken(col - 1, row);
    blacken(col + 1, row);
    blacken(col, row - 1);
    blacken(col, row + 1);
}

void clearMarkers() {
    viewer.markerCount = 0;
    recolour();
}

void pickMarker() {
    if (viewer.markerCount == 2) {
        clearMarkers();
        return;
    }
    // The readout's own ray, so the mark lands on the point the pointer names; nothing under
    // the pointer, or a point on the grid's border, places nothing.
    PointerReading reading;
    readPointer(viewer.mouseX, viewer.mouseY, &reading);
    if (reading.onBody && markablePoint(reading.nearestCol, reading.nearestRow)) {
        placeMarker(reading.nearestCol, reading.nearestRow);
    }
}

void markerPosition(int k, double* lng, double* lat) {
    *lng = gridLongitude(viewer.markerCol[k]);
    *lat = gridLatitude(viewer.markerRow[k]);
}

bool markerHasData(int k) {
    return !viewer.noDataSet ||
           noDataCells[cellIndex(viewer.markerCol[k], viewer.markerRow[k])] == 0;
}

int markerHeight(int k) {
    return sourceHeights[cellIndex(viewer.markerCol[k], viewer.markerRow[k])];
}

double markerDistance(double lng1, double lat1, double lng2, double lat2, double* a) {
    const double x1 = lng1 * RADIANS_PER_DEGREE;
    const double y1 = lat1 * RADIANS_PER_DEGREE;
    const double x2 = lng2 * RADIANS_PER_DEGREE;
    const double y2 = lat2 * RADIANS_PER_DEGREE;
    const double dLat = std::sin((y2 - y1) / 2.0);
    const double dLng = std::sin((x2 - x1) / 2.0);
    const double half =
        std::clamp(std::sqrt(dLat * dLat + std::cos(y1) * std::cos(y2) * dLng * dLng), -1.0, 1.0);
    *a = half;
    // On the mean radius: Mars's unless the description names the body's.
    return std::asin(half) * 2.0 * viewer.bodyRadiusKm;
}

int distanceDecimals(double km) {
    if (km >= TENTHS_FROM_KM) return 1;
    const double spacing = gridSpacingKm();
    if (!(spacing > 0.0) || !std::isfinite(spacing)) return 2;
    // A tenth of the spacing in the last decimal.
    const int decimals = static_cast<int>(std::ceil(-std::log10(spacing) - 1e-9)) + 1;
    return std::clamp(decimals, 2, 6);
}

float markerGradient(int heightDiff, double distance, double a) {
    const double ratio = a == 0.0 ? 999999.0 : heightDiff / (distance * 1000.0);
    return static_cast<float>(std::fabs(std::atan(ratio)) * 180.0 * INV_PI);
}
