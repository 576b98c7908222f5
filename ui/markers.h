// Distance markers placed by colour picking: every grid point is drawn once in a colour that
// encodes its number, and the pixel under the pointer names the point. Writes pickColours,
// markerCount, markerCol, markerRow and the marks in colours.
#pragma once

#include <cstdint>

// Gives every grid point its pick colour: its number plus one in red, green and blue, so that
// black is left for "no point".
void buildPickColours();

// One middle-button press at (mouseX, mouseY): place, or clear after two, a marker.
void pickMarker();

// The grid point a picked pixel names, or false for none or for a point on the grid's border.
bool decodePick(uint8_t red, uint8_t green, uint8_t blue, int* col, int* row);

// Stores the next marker at (col, row) and paints its plus-shaped black mark.
void placeMarker(int col, int row);

// The third click: no markers, colours rebuilt without their marks.
void clearMarkers();
