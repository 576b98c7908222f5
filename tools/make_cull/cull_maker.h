// The cull table maker: from the vertex positions of a 1404 x 1404 whole globe and the strip
// lists of each step, it writes cullTable so that every trimmed run of six rows is hidden from
// every view the table slice can be used for. Reads `positions`; builds each step's strip
// lists itself and reads them; writes `cullTable`.
#pragma once

#include <cstdint>

#include "render/cull.h"

// View directions of one longitude and latitude bucket: longitudes from 18k - 9 to 18k + 9 and
// latitudes from 9k - 94.5 to 9k - 85.5 (kept within -90..90), as sines and cosines.
struct ViewWindow {
    double sinLng0, cosLng0, sinLng1, cosLng1;
    double sinLat0, cosLat0, sinLat1, cosLat1;
};

void setViewWindow(int lngBucket, int latBucket, ViewWindow* window);

// The body-frame view direction that setView(lng, lat) turns toward the eye (degrees).
void viewDirection(double lng, double lat, double out[3]);

// Largest dot product of a view direction inside the window with the unit vector x.
double maxViewDot(const ViewWindow& window, const double x[3]);

// Figures of the loaded globe that every limit uses.
struct GlobeFigures {
    double topRadius;           // farthest grid point from the centre
    bool eyeClear[CULL_BANDS];  // the eye stays clear of the terrain by more than the near plane
    double lowestFloor;         // no face of the current step comes nearer the centre
    double faceReach;  // farthest angle of a quad corner from its first corner's grid direction
};
extern GlobeFigures globeFigures;

// Each of the limits below bounds maxViewDot over a view window for the view to pass the test;
// a limit of -2 never passes.

// Backface limit for faces whose normals lie within `spread` radians of one axis, whose planes
// lie at least `offset` from the centre and whose points lie within `radius` of it.
double faceLimit(double offset, double radius, double spread, int band);

// Limit on the direction of points within `spread` radians of one axis and within `radius` of
// the centre, for every line from the band's eyes to them to pass below `floor`.
double floorLimit(double floor, double radius, double spread, int band);

// Limits for a sphere at `centreDistance` from the centre with radius `sphereRadius` to lie
// outside the view cone: the window's maxViewDot with the centre's direction at most *front,
// and with the opposite direction at most *back.
void frustumLimits(double centreDistance, double sphereRadius, int band, double* front,
                   double* back);

// Nearest distance from the centre of the current step's faces that reach within `angle`
// radians of the unit vector `axis`.
double shellFloor(const double axis[3], double angle);

// Fills the floors that shellFloor searches, and globeFigures, from the faces of the current
// strip step.
void measureShell();

// Fills cullTable for the loaded globe: every band, bucket and group, at steps 1, 2 and 3.
// Leaves the strip lists built at step 3.
void makeCullTable();
