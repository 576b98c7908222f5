// Distance markers: a middle click marks the grid point the pointer readout names at that pixel,
// the point nearest to where the pointer's ray meets the drawn terrain; the markers' positions,
// heights, distance and gradient that the HUD and the profile show. Writes markerCount,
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

// Longitude and latitude of marker k (0 or 1), degrees.
void markerPosition(int k, double* lng, double* lat);

// False when marker k lies on a point the description declares without data.
bool markerHasData(int k);

// Height of marker k in metres, as the height file holds it.
int markerHeight(int k);

// Great-circle distance in km on the body's radius between two points given in degrees, and
// the half-chord term a that the gradient tests for zero.
double markerDistance(double lng1, double lat1, double lng2, double lat2, double* a);

// Decimals the HUD shows a distance in km with: one from 10 km up, below that enough to tell
// the grid's spacing apart.
int distanceDecimals(double km);

// Slope in degrees for a height difference in metres over a distance in km.
float markerGradient(int heightDiff, double distance, double a);
