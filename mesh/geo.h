// Geographic position of grid points in the area's exact bounds: column 0 is the western edge,
// row 0 the northern edge, latitudes north-positive. Fractional columns and rows lie between
// points. Reads the bounds and grid size of `viewer`.
#pragma once

double gridLongitude(double col);
double gridLatitude(double row);
