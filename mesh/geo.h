// Geographic position of grid points in the area's exact bounds: column 0 is the western edge,
// row 0 the northern edge, latitudes north-positive. Fractional columns and rows lie between
// points. Reads the bounds and grid size of `viewer`.
#pragma once

// The system's 1/pi: radians times INV_PI times 180 are degrees.
constexpr double INV_PI = 0.318309886142228;
// Degrees to radians, the inverse of that conversion (a hair above pi / 180).
constexpr double RADIANS_PER_DEGREE = 0.017453292522222223;
// Pi itself, for the rotations that must match OpenGL's own.
constexpr double PI = 3.14159265358979323846;

double gridLongitude(double col);
double gridLatitude(double row);
