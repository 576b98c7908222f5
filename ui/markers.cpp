#include "ui/markers.h"

#include "base/viewer_state.h"
#include "colour/scales.h"
#include "data/grid.h"
#include "ui/readout.h"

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
