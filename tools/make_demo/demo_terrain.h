// The synthetic Mars-like demo globe: heights and a texture map for a whole-globe grid of
// MAX_GRID x MAX_GRID points, in file order (row 0 at the north pole, column 0 at the western
// edge). Deterministic: every build of the same program writes the same bytes.
#pragma once

#include <cstdint>

#include "data/grid.h"

constexpr int DEMO_SIZE = MAX_GRID;
constexpr int DEMO_POINTS = DEMO_SIZE * DEMO_SIZE;

// Heights in metres, row-major; written by buildDemoHeights.
extern int16_t demoHeights[DEMO_POINTS];
// Red, green, blue per point, row-major; written by buildDemoTexture.
extern uint8_t demoTexture[DEMO_POINTS * 3];

// Latitude of a grid row and longitude east of the first column, degrees. The rows run from
// 90 to -90 inclusive; the columns do not repeat the first one at 360.
float demoRowLatitude(int row);
float demoColumnLongitude(int col);

// Grid row and column nearest to a latitude and an east longitude.
int demoRowOf(float latitude);
int demoColumnOf(float longitude);

// Fills demoHeights: lowlands, highlands, basins, volcanoes, canyons, polar caps and craters.
void buildDemoHeights();

// Fills demoTexture from the surface buildDemoHeights left; call it after that builder.
void buildDemoTexture();
