// The cull table maker: from the vertex positions of a 1404 x 1404 whole globe and the strip
// lists of each step, it writes cullTable so that every trimmed run of six rows is hidden from
// every view the table slice can be used for. Reads `positions`; builds each step's strip
// lists itself and reads them; writes `cullTable`.
#pragma once

#include <cstdint>

#include "mesh/grid.h"
#include "render/cull.h"

// Runs of six rows per strip, counted from either end; also the tiles of six by six grid points
// along each side of the grid.
constexpr int CULL_RUNS = 234;

// Strips drawn from a slice must keep more than 24 / step entries; with at most 231 runs cut
// they keep at least 36 at every step, so a strip with any visible run is still drawn.
constexpr int MAX_PARTIAL_CUT = 231;

// Distances of the eye from the body's centre that a zoom band covers.
struct BandReach {
    double nearDistance;
    double farDistance;
};
extern const BandReach bandReach[CULL_BANDS];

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

// cos(acos(c) + extra), or -2 (a limit nothing meets) when the angle passes pi.
double widenCos(double c, double extra);

// What the tests of one run (or one quad) need. A direction passes a limit when maxViewDot over
// the window is at most the limit; a limit of -2 never passes.
struct RunBounds {
    float normalAxis[3];           // axis of the cone holding every face normal
    float pointAxis[3];            // axis of the cone holding every vertex direction
    float centreAxis[3];           // direction of the bounding sphere's centre
    float faceLimit[CULL_BANDS];   // every face turned away from the eye
    float ballLimit[CULL_BANDS];   // every vertex behind terrain that lies nearer the eye
    float frontLimit[CULL_BANDS];  // the sphere lies outside the view cone, toward the eye
    float backLimit[CULL_BANDS];   // the same test seen from the opposite direction
};

// Figures of the loaded globe that every limit uses.
struct GlobeFigures {
    double topRadius;             // farthest grid point from the centre
    bool ballInBand[CULL_BANDS];  // the eye stays clear of the terrain by more than the near plane
    double lowestFloor;           // no face of the current step comes nearer the centre
    double faceReach;  // farthest angle of a quad corner from its first corner's grid direction
};
extern GlobeFigures globeFigures;

// Nearest distance from the centre of the current step's faces whose quads start in each grid
// row and tile of six columns, [row][column tile].
extern float floorMap[MAX_GRID][CULL_RUNS];

// Backface limit for faces whose normals lie within `spread` radians of one axis, whose planes
// lie at least `offset` from the centre and whose points lie within `radius` of it.
double faceLimit(double offset, double radius, double spread, int band);

// Limit on the direction of points within `spread` radians of one axis and within `radius` of
// the centre, for every line from the band's eyes to them to pass below `floor`.
double ballLimit(double floor, double radius, double spread, int band);

// Limits for a sphere at `centreDistance` from the centre with radius `sphereRadius` to lie
// outside the view cone: the window's maxViewDot with the centre's direction at most *front,
// and with the opposite direction at most *back.
void frustumLimits(double centreDistance, double sphereRadius, int band, double* front,
                   double* back);

// Nearest distance from the centre of the current step's faces that reach within `angle`
// radians of the unit vector `axis`.
double shellFloor(const double axis[3], double angle);

// The highest floor that a line to points within `spread` of `axis`, within `radius` of the
// centre and not nearer it than `nearest`, must pass below to be hidden behind a face well in
// front of them: one low enough that the faces around where the line first dips below it lie
// above it.
double occluderFloor(const double axis[3], double spread, double radius, double nearest);

// The quads of one run of six rows of the strips of one group at the current strip step, as
// ranges of quad numbers in each strip (quad i joins the pairs i and i + 1 of its list).
void runQuadRange(bool fromEnd, int run, int* first, int* last);

// Fills floorMap and globeFigures from the faces of the current strip step.
void measureShell();

// Fills the run bounds of every group, from both ends, for the current strip step.
void buildRunBounds();

// True when every quad of the run is hidden from every view of the slice.
bool runHidden(bool fromEnd, int group, int run, int band, const ViewWindow& window);

// Fills cullTable for the loaded globe: every band, bucket and group, at steps 1, 2 and 3.
// Leaves the strip lists built at step 3.
void makeCullTable();
