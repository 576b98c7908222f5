// Distance markers: a middle click marks the grid point the pointer readout names at that pixel,
// the point nearest to where the pointer's ray meets the drawn terrain. Writes markerCount,
// markerCol, markerRow and the marks in colours.
#pragma once

// One middle-button press at (mouseX, mouseY): place, or clear after two, a marker.
void pickMarker();

// The grid point a marker may stand on: one with a neighbour on every side, for its mark.
bool markablePoint(int col, int row);

// Stores the next marker at (col, row) and paints its plus-shaped black mark.
void placeMarker(int col, int row);

// The third click: no markers, colours rebuilt without their marks.
void clearMarkers();
