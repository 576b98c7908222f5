// The cull table maker: from the vertex positions of a 1404 x 1404 whole globe and the strip
// lists of each step, it writes cullTable so that every trimmed run of six rows is hidden from
// every view the table slice can be used for. Reads `positions` and `stripIndices` (it builds
// each step's lists itself); writes `cullTable`.
#pragma once

#include <cstdint>

#include "render/cull.h"

// Runs of six rows per strip, counted from either end.
constexpr int CULL_RUNS = 234;

// Strips drawn from a slice must keep more than 24 / step entries; with at most 231 runs cut
// they keep at least 36 at every step, so a strip with any visible run is still drawn.
constexpr int MAX_PARTIAL_CUT = 231;

// Distances of the eye from the body's centre that a zoom band covers.
struct BandReach {
    double nearDistance;
    double farDistance;  // infinity for the far band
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

// What the tests of one run (or one quad) need, for one band. A direction passes a limit when
// maxViewDot over the window is at most the limit; a limit of -2 never passes.
struct RunBounds {
    float normalAxis[3];           // axis of the cone holding every face normal
    float pointAxis[3];            // axis of the cone holding every vertex direction
    float centreAxis[3];           // direction of the bounding sphere's centre
    float faceLimit[CULL_BANDS];   // every face turned away from the eye
    float ballLimit[CULL_BANDS];   // every vertex behind the ball below the terrain
    float frontLimit[CULL_BANDS];  // the sphere lies outside the view cone, toward the eye
    float backLimit[CULL_BANDS];   // the same test seen from the opposite direction
};

// Global figures of the loaded globe that every limit uses.
struct GlobeFigures {
    double ballRadius;            // no drawn point lies inside this ball, less a depth margin
    double topRadius;             // farthest vertex from the centre
    bool ballInBand[CULL_BANDS];  // the eye stays clear of the terrain by more than the near plane
};
extern GlobeFigures globeFigures;

// Backface limit for faces whose normals lie within `spread` radians of one axis, whose planes
// lie at least `offset` from the centre and whose points lie within `radius` of it.
double faceLimit(double offset, double radius, double spread, int band);

// Limit on the direction of points within `spread` radians of one axis and within `radius` of
// the centre, for all of them to lie behind the ball of globeFigures.ballRadius.
double ballLimit(double radius, double spread, int band);

// Limits for a sphere at `centreDistance` from the centre with radius `sphereRadius` to lie
// outside the view cone: the window's maxViewDot with the centre's direction at most *front,
// and with the opposite direction at most *back.
void frustumLimits(double centreDistance, double sphereRadius, int band, double* front,
                   double* back);

// The quads of one run of six rows of the strips of one group at the current strip step, as
// ranges of quad numbers in each strip (quad i joins the pairs i and i + 1 of its list).
void runQuadRange(bool fromEnd, int run, int* first, int* last);

// Measures globeFigures over the quads of steps 1, 2 and 3 (it builds each step's lists).
void measureGlobe();

// Fills the run bounds of every group, from both ends, for the current strip step.
void buildRunBounds();

// True when every quad of the run is hidden from every view of the slice.
bool runHidden(bool fromEnd, int group, int run, int band, const ViewWindow& window);

// Fills cullTable for the loaded globe: every band, bucket and group, at steps 1, 2 and 3.
// Leaves the strip lists built at step 3.
void makeCullTable();
