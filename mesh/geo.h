// Where grid points lie, on the ground and in the scene. With exact bounds (cellCentres) the
// bounds are the cells' outer edges and grid point (c, r) is the centre of its cell; without
// them it lies at the cell's north-west corner, column 0 on the western edge and row 0 on the
// northern one. Fractional columns and rows lie between points; latitudes are north-positive.
// Reads the bounds and the grid size of `viewer`.
#pragma once

#include "data/scene.h"

// On a whole globe a longitude past the eastern edge, between the last column and the first,
// comes round to the western one.
double gridLongitude(double col);
double gridLatitude(double row);

// The inverse: the fractional column of a longitude and the fractional row of a latitude.
double gridColumnOf(double longitude);
double gridRowOf(double latitude);

// Where the vertex builder puts the grid on the sphere: column c at the angle c x lngStep
// from column 0, row r at the latitude north - (r + firstRow) x latStep.
struct SphereLayout {
    float lngStep;
    float latStep;
    float north;
    float firstRow;  // 0.5 where points are cells' centres
    // Points are nudged along the surface by up to NUDGE, so that the points of a row on a
    // pole stay apart; rows of cells' centres never reach a pole and are not nudged.
    bool nudged;
};
constexpr float NUDGE = 0.05f;
SphereLayout sphereLayout();

// Where it puts the grid on the flat patch: x = ((c + firstPoint) / gridCols - 0.5) x width,
// y = (0.5 - (r + firstPoint) / gridRows) x height.
struct PatchLayout {
    float width;
    float height;
    float firstPoint;  // 0.5 where points are cells' centres
};
PatchLayout patchLayout();

// A whole globe whose rows stop half a cell short of the poles: caps close it there.
bool needsPoleCaps();

// Decimals that tell one grid cell from the next in degrees, at least two.
int coordinateDecimals();

// The finer of the grid's two spacings on the ground, in km on the body's radius.
double gridSpacingKm();

// The ground between the bounds, in km on a body of that radius: east-west along the middle
// latitude, north-south along a meridian.
void groundExtentKm(double west, double east, double north, double south, double radiusKm,
                    double* eastWest, double* northSouth);

// The same for the exact bounds on bodyRadiusKm.
void datasetGroundKm(double* eastWest, double* northSouth);

// The flat patch's width and height in scene units: PATCH_SIZE square without exact bounds;
// with them the ground's own proportions, the longer side PATCH_SIZE.
void patchExtent(float* width, float* height);
