#include "tools/make_cull/cull_maker.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "base/viewer_state.h"
#include "data/grid.h"
#include "mesh/geo.h"
#include "mesh/strips.h"

namespace {

constexpr double RADIANS = PI / 180.0;

// Strips drawn from a slice must keep more than 24 / step entries; with at most 231 runs cut
// they keep at least 36 at every step, so a strip with any visible run is still drawn.
constexpr int MAX_PARTIAL_CUT = 231;

// Distances of the eye from the body's centre that a zoom band covers.
struct BandReach {
    double nearDistance;
    double farDistance;
};

// What the tests of one run (or one quad) need. A direction passes a limit when maxViewDot over
// the window is at most the limit; a limit of -2 never passes.
struct RunBounds {
    float normalAxis[3];           // axis of the cone holding every face normal
    float pointAxis[3];            // axis of the cone holding every vertex direction
    float centreAxis[3];           // direction of the bounding sphere's centre
    float faceLimit[CULL_BANDS];   // every face turned away from the eye
    float floorLimit[CULL_BANDS];  // every vertex behind terrain that lies nearer the eye
    float frontLimit[CULL_BANDS];  // the sphere lies outside the view cone, toward the eye
    float backLimit[CULL_BANDS];   // the same test seen from the opposite direction
};

// The Down key stops zooming out at -300, so no eye is ever farther than 300 from the centre.
// From much farther the poles would sit on the horizon of every equatorial view, and neither
// end of a strip on the far side could be left out.
const BandReach bandReach[CULL_BANDS] = {
    {140.0, 300.0},
    {110.0, 140.0},
    {50.0, 110.0},
};

// Nearest distance from the centre of the current step's faces whose quads start in each grid
// row and tile of six columns, [row][column tile].
float floorMap[MAX_GRID][CULL_RUNS];

// The view angles come from float arithmetic on an accumulated rotation, so a view can land in
// a bucket whose window misses it by a little: a few hundredths of a degree from the angle
// arithmetic, and about 0.1 degree after ten million frames of spinning without a view jump
// have drifted the rotation from orthonormal. Every window is widened by this angle.
constexpr double VIEW_MARGIN = 0.25 * RADIANS;
// A face counts as turned away only when the eye sits this far behind its plane, so that the
// rasteriser's own rounding of nearly edge-on faces cannot turn one toward the eye.
constexpr double FACE_MARGIN = 1.0 * RADIANS;
// A hidden point lies at least this far behind the face that covers it, along the line of
// sight: several steps of the depth buffer even at the farthest eye.
constexpr double DEPTH_GAP = 0.05;
// An occluding floor lies this much below the faces it is taken from, against rounding.
constexpr double FLOOR_EPSILON = 1e-4;
// The eye must stay this far above the highest vertex for the face in front of a hidden point
// to lie beyond the near plane at 1.
constexpr double NEAR_CLEARANCE = 1.5;
// Neighbourhoods tried, smallest first, for the floor that hides a set of points (degrees).
const double neighbourhoods[] = {0.5, 1.0, 1.5, 2.0,  2.5,  3.0,  3.5,  4.0,  4.5, 5.0,
                                 6.0, 7.0, 8.0, 10.0, 12.0, 16.0, 23.0, 32.0, 45.0};
// Half angle of the cone around the frustum with half extents 0.245 on both sides at distance
// 1: every window shape and every roll about the view axis fits inside it.
const double FRUSTUM_CONE = atan(0.245 * sqrt(2.0)) + 0.25 * RADIANS;

// The most quads one run of one group holds: six strips of six rows at step 1.
constexpr int RUN_QUAD_CAP = 36;
// Threads the table is made with; other work may share the machine.
constexpr int WORKER_CAP = 8;

// Four corners of a quad in drawing order around it, with the unit outward normals of the four
// triangles that its two diagonals can make.
struct QuadShape {
    double corner[4][3];
    double normal[4][3];
    double offset[4];  // distance of each triangle's plane from the centre
    bool degenerate;   // some triangle has no usable normal
};

// cos(acos(c) + extra), or -2 (a limit nothing meets) when the angle passes pi.
double widenCos(double c, double extra);

// The highest floor that a line to points within `spread` of `axis`, within `radius` of the
// centre and not nearer it than `nearest`, must pass below to be hidden behind a face well in
// front of them: one low enough that the faces around where the line first dips below it lie
// above it.
double occluderFloor(const double axis[3], double spread, double radius, double nearest);

// Corner triples of the triangles either diagonal makes, each in the quad's own turning order.
const int triangleCorners[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}, {1, 2, 3}};

// Doubling spans of floorMap along each grid row, for the least floor of any run of column
// tiles round the globe: floorSpans[row][k][tile] covers 2^k tiles from tile on. The same for
// bands of six rows, for the wider neighbourhoods.
constexpr int SPAN_LEVELS = 8;
float floorSpans[MAX_GRID][SPAN_LEVELS][CULL_RUNS];
float floorRowLeast[MAX_GRID];
float bandSpans[CULL_RUNS][SPAN_LEVELS][CULL_RUNS];
float bandLeast[CULL_RUNS];
// Neighbourhoods from this wide on are searched by bands of six rows.
constexpr double BAND_SEARCH = 4.0 * RADIANS;
// spanLevel[n]: the largest k with 2^k <= n.
int spanLevel[CULL_RUNS + 1];
// cos(k lngStep) for k = 0 .. gridCols / 2, falling.
double columnCos[MAX_GRID / 2 + 1];
// Per grid row: the farthest angle from a quad's first grid direction to its corners, and the
// sine and cosine of the row's latitude.
double rowReach[MAX_GRID];
double groupReach[CULL_GROUPS][MAX_GRID];
double rowSin[MAX_GRID];
double rowCos[MAX_GRID];

RunBounds runBounds[2][CULL_GROUPS][CULL_RUNS];
// Occluding floor of each quad of the current step, [strip row][quad]; NaN until the first
// thread that needs it stores it (any thread computes the same value).
std::atomic<float> quadFloor[STRIP_ROWS][MAX_GRID];

// Runs work(0), work(1), ... work(count - 1) on several threads, each taking the next item.
void forEachItem(int count, void (*work)(int)) {
    static std::atomic<int> next;
    next = 0;
    const auto worker = [count, work]() {
        for (int i = next++; i < count; i = next++)
            work(i);
    };
    const int threads = std::max(
        1, std::min<int>(WORKER_CAP, static_cast<int>(std::thread::hardware_concurrency())));
    std::thread helpers[WORKER_CAP];
    for (int t = 1; t < threads; t++)
        helpers[t] = std::thread(worker);
    worker();
    for (int t = 1; t < threads; t++)
        helpers[t].join();
}

double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double length(const double a[3]) {
    return sqrt(dot(a, a));
}

// Unit vector along v; false, leaving out as it was, when v has no length.
bool normalise(const double v[3], double out[3]) {
    const double len = length(v);
    if (len == 0.0) return false;
    for (int k = 0; k < 3; k++)
        out[k] = v[k] / len;
    return true;
}

void copyPoint(const Position& p, double out[3]) {
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

// Quad `quad` of strip list `row`: pairs quad and quad + 1, left point first in each pair.
void measureQuad(int row, int quad, QuadShape* q) {
    const uint32_t* e = &stripIndices[row][2 * quad];
    copyPoint(positions[e[0]], q->corner[0]);
    copyPoint(positions[e[1]], q->corner[1]);
    copyPoint(positions[e[3]], q->corner[2]);
    copyPoint(positions[e[2]], q->corner[3]);
    q->degenerate = false;
    for (int t = 0; t < 4; t++) {
        const double* a = q->corner[triangleCorners[t][0]];
        const double* b = q->corner[triangleCorners[t][1]];
        const double* c = q->corner[triangleCorners[t][2]];
        const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The corners turn clockwise seen from outside, so ac x ab points outward.
        double n[3] = {ac[1] * ab[2] - ac[2] * ab[1], ac[2] * ab[0] - ac[0] * ab[2],
                       ac[0] * ab[1] - ac[1] * ab[0]};
        const double len = length(n);
        if (len < 1e-12) {
            q->degenerate = true;
            n[0] = n[1] = n[2] = 0.0;
        } else {
            n[0] /= len;
            n[1] /= len;
            n[2] /= len;
        }
        memcpy(q->normal[t], n, sizeof n);
        q->offset[t] = dot(a, n);
    }
}

// Distance from the centre to the nearest point of triangle abc.
double triangleNearest(const double a[3], const double b[3], const double c[3]) {
    // The nearest point to the origin p = 0, by the regions of the triangle's Voronoi diagram.
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double ap[3] = {-a[0], -a[1], -a[2]};
    const double d1 = dot(ab, ap);
    const double d2 = dot(ac, ap);
    if (d1 <= 0.0 && d2 <= 0.0) return length(a);
    const double bp[3] = {-b[0], -b[1], -b[2]};
    const double d3 = dot(ab, bp);
    const double d4 = dot(ac, bp);
    if (d3 >= 0.0 && d4 <= d3) return length(b);
    const double cp[3] = {-c[0], -c[1], -c[2]};
    const double d5 = dot(ab, cp);
    const double d6 = dot(ac, cp);
    if (d6 >= 0.0 && d5 <= d6) return length(c);
    double point[3];
    const double vc = d1 * d4 - d3 * d2;
    const double vb = d5 * d2 - d1 * d6;
    const double va = d3 * d6 - d5 * d4;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        const double v = d1 / (d1 - d3);
        for (int k = 0; k < 3; k++)
            point[k] = a[k] + v * ab[k];
    } else if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) {
        const double w = d2 / (d2 - d6);
        for (int k = 0; k < 3; k++)
            point[k] = a[k] + w * ac[k];
    } else if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) {
        const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        for (int k = 0; k < 3; k++)
            point[k] = b[k] + w * (c[k] - b[k]);
    } else {
        const double denom = 1.0 / (va + vb + vc);
        const double v = vb * denom;
        const double w = vc * denom;
        for (int k = 0; k < 3; k++)
            point[k] = a[k] + ab[k] * v + ac[k] * w;
    }
    return length(point);
}

double quadNearest(const QuadShape& q) {
    double nearest = 1e30;
    for (const int* tc : triangleCorners)
        nearest =
            std::min(nearest, triangleNearest(q.corner[tc[0]], q.corner[tc[1]], q.corner[tc[2]]));
    return nearest;
}

// Largest angle between the axis and any of the unit vectors.
double coneSpread(const double axis[3], const double (*dirs)[3], int count) {
    double low = 1.0;
    for (int i = 0; i < count; i++)
        low = std::min(low, dot(axis, dirs[i]));
    return acos(std::max(-1.0, std::min(1.0, low)));
}

void storeAxis(const double v[3], float out[3]) {
    for (int k = 0; k < 3; k++)
        out[k] = static_cast<float>(v[k]);
}

void loadAxis(const float v[3], double out[3]) {
    for (int k = 0; k < 3; k++)
        out[k] = v[k];
}

// Limits are kept as floats; rounding each toward the side that passes less keeps them safe.
float lowerFloat(double v) {
    const float f = static_cast<float>(v);
    return static_cast<double>(f) > v ? std::nextafter(f, -3.0f) : f;
}

// The cone of the corners' directions and the farthest corner's distance.
void boundPoints(const QuadShape* quads, int count, double axis[3], double* spread,
                 double* radius) {
    double dirs[4 * RUN_QUAD_CAP][3];
    double sum[3] = {0.0, 0.0, 0.0};
    *radius = 0.0;
    for (int i = 0; i < count; i++) {
        for (int c = 0; c < 4; c++) {
            const double* p = quads[i].corner[c];
            *radius = std::max(*radius, length(p));
            normalise(p, dirs[4 * i + c]);
            for (int k = 0; k < 3; k++)
                sum[k] += p[k];
        }
    }
    axis[0] = 0.0;
    axis[1] = 0.0;
    axis[2] = 1.0;
    normalise(sum, axis);
    *spread = coneSpread(axis, dirs, 4 * count);
}

// The sphere round the corners' box: its centre's distance and direction, and its radius.
void boundSphere(const QuadShape* quads, int count, double* distance, double axis[3],
                 double* radius) {
    double low[3] = {1e30, 1e30, 1e30};
    double high[3] = {-1e30, -1e30, -1e30};
    for (int i = 0; i < count; i++) {
        for (int c = 0; c < 4; c++) {
            for (int k = 0; k < 3; k++) {
                low[k] = std::min(low[k], quads[i].corner[c][k]);
                high[k] = std::max(high[k], quads[i].corner[c][k]);
            }
        }
    }
    double centre[3];
    for (int k = 0; k < 3; k++)
        centre[k] = 0.5 * (low[k] + high[k]);
    *radius = 0.0;
    for (int i = 0; i < count; i++) {
        for (int c = 0; c < 4; c++) {
            const double* p = quads[i].corner[c];
            const double d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
            *radius = std::max(*radius, length(d));
        }
    }
    *distance = length(centre);
    axis[0] = 0.0;
    axis[1] = 0.0;
    axis[2] = 1.0;
    normalise(centre, axis);
}

// Bounds of a set of quads: cones of normals and of vertex directions, a bounding sphere.
void boundQuads(const QuadShape* quads, int count, RunBounds* out) {
    double normals[4 * RUN_QUAD_CAP][3];
    double normalSum[3] = {0.0, 0.0, 0.0};
    double offset = 1e30;
    double nearest = 1e30;
    bool degenerate = false;
    int nn = 0;
    for (int i = 0; i < count; i++) {
        degenerate = degenerate || quads[i].degenerate;
        nearest = std::min(nearest, quadNearest(quads[i]));
        for (int t = 0; t < 4; t++) {
            offset = std::min(offset, quads[i].offset[t]);
            memcpy(normals[nn++], quads[i].normal[t], sizeof normals[0]);
            for (int k = 0; k < 3; k++)
                normalSum[k] += quads[i].normal[t][k];
        }
    }
    double normalAxis[3] = {0.0, 0.0, 1.0};
    if (!normalise(normalSum, normalAxis)) degenerate = true;
    const double normalSpread = degenerate ? PI : coneSpread(normalAxis, normals, nn);

    double pointAxis[3];
    double pointSpread;
    double radius;
    boundPoints(quads, count, pointAxis, &pointSpread, &radius);
    const double floor = occluderFloor(pointAxis, pointSpread, radius, nearest);

    double centreDistance;
    double centreAxis[3];
    double sphere;
    boundSphere(quads, count, &centreDistance, centreAxis, &sphere);

    storeAxis(normalAxis, out->normalAxis);
    storeAxis(pointAxis, out->pointAxis);
    storeAxis(centreAxis, out->centreAxis);
    for (int band = 0; band < CULL_BANDS; band++) {
        out->faceLimit[band] =
            degenerate ? -2.0f : lowerFloat(faceLimit(offset, radius, normalSpread, band));
        out->floorLimit[band] = lowerFloat(floorLimit(floor, radius, pointSpread, band));
        double front;
        double back;
        frustumLimits(centreDistance, sphere, band, &front, &back);
        out->frontLimit[band] = lowerFloat(front);
        out->backLimit[band] = lowerFloat(back);
    }
}

bool boundsHidden(const RunBounds& b, int band, const ViewWindow& window) {
    double axis[3];
    loadAxis(b.pointAxis, axis);
    if (maxViewDot(window, axis) <= b.floorLimit[band]) return true;
    loadAxis(b.normalAxis, axis);
    if (maxViewDot(window, axis) <= b.faceLimit[band]) return true;
    loadAxis(b.centreAxis, axis);
    if (maxViewDot(window, axis) > b.frontLimit[band]) return false;
    for (int k = 0; k < 3; k++)
        axis[k] = -axis[k];
    return maxViewDot(window, axis) <= b.backLimit[band];
}

// Quad `quad` of strip list `row` on its own: all four triangles turned away, or all corners
// behind nearer terrain, or the whole quad outside the view cone.
bool quadHidden(int row, int quad, int band, const ViewWindow& window) {
    QuadShape q;
    measureQuad(row, quad, &q);
    double axis[3];
    double spread;
    double radius;
    boundPoints(&q, 1, axis, &spread, &radius);
    if (!q.degenerate) {
        bool away = true;
        for (int t = 0; t < 4 && away; t++)
            away = maxViewDot(window, q.normal[t]) <= faceLimit(q.offset[t], radius, 0.0, band);
        if (away) return true;
    }
    float floor = quadFloor[row][quad].load(std::memory_order_relaxed);
    if (std::isnan(floor)) {
        floor = lowerFloat(occluderFloor(axis, spread, radius, quadNearest(q)));
        quadFloor[row][quad].store(floor, std::memory_order_relaxed);
    }
    if (maxViewDot(window, axis) <= floorLimit(floor, radius, spread, band)) return true;
    double distance;
    double sphere;
    boundSphere(&q, 1, &distance, axis, &sphere);
    double front;
    double back;
    frustumLimits(distance, sphere, band, &front, &back);
    if (maxViewDot(window, axis) > front) return false;
    for (int k = 0; k < 3; k++)
        axis[k] = -axis[k];
    return maxViewDot(window, axis) <= back;
}

// Least of the doubling spans `spans` over tiles first..first + count - 1, round the globe.
float spanLeast(const float (*spans)[CULL_RUNS], int first, int count, float all) {
    if (count >= CULL_RUNS) return all;
    const int level = spanLevel[count];
    int second = first + count - (1 << level);
    if (second >= CULL_RUNS) second -= CULL_RUNS;
    return std::min(spans[level][first], spans[level][second]);
}

// First tile and tile count of the columns within `half` degrees of longitude `lng`.
void columnTiles(double lng, double half, double lngStep, int* first, int* count) {
    const int cols = viewer.gridCols;
    const int col0 = static_cast<int>(floor((lng - half) / lngStep));
    const int col1 = static_cast<int>(ceil((lng + half) / lngStep));
    *first = 0;
    *count = CULL_RUNS;
    if (col1 - col0 + 1 >= cols) return;
    *first = (col0 % cols + cols) % cols / CULL_GROUP_COLUMNS;
    const int last = (col1 % cols + cols) % cols / CULL_GROUP_COLUMNS;
    *count = (last - *first + CULL_RUNS) % CULL_RUNS + 1;
}

// Fills the doubling spans of one row of tiles from level 0.
void fillSpans(float (*spans)[CULL_RUNS], float* least) {
    *least = 1e30f;
    for (int c = 0; c < CULL_RUNS; c++)
        *least = std::min(*least, spans[0][c]);
    for (int k = 1; k < SPAN_LEVELS; k++) {
        const int half = 1 << (k - 1);
        for (int c = 0; c < CULL_RUNS; c++) {
            const int next = c + half < CULL_RUNS ? c + half : c + half - CULL_RUNS;
            spans[k][c] = std::min(spans[k - 1][c], spans[k - 1][next]);
        }
    }
}

}  // namespace

GlobeFigures globeFigures;

void viewDirection(double lng, double lat, double out[3]) {
    out[0] = cos(lat * RADIANS) * sin(lng * RADIANS);
    out[1] = -sin(lat * RADIANS);
    out[2] = cos(lat * RADIANS) * cos(lng * RADIANS);
}

void setViewWindow(int lngBucket, int latBucket, ViewWindow* window) {
    const double lng0 = (18.0 * lngBucket - 9.0) * RADIANS;
    const double lng1 = (18.0 * lngBucket + 9.0) * RADIANS;
    const double lat0 = std::max(-90.0, 9.0 * latBucket - 94.5) * RADIANS;
    const double lat1 = std::min(90.0, 9.0 * latBucket - 85.5) * RADIANS;
    window->sinLng0 = sin(lng0);
    window->cosLng0 = cos(lng0);
    window->sinLng1 = sin(lng1);
    window->cosLng1 = cos(lng1);
    window->sinLat0 = sin(lat0);
    window->cosLat0 = cos(lat0);
    window->sinLat1 = sin(lat1);
    window->cosLat1 = cos(lat1);
}

double maxViewDot(const ViewWindow& w, const double x[3]) {
    // V.x = cos(lat) X(lng) + sin(lat) Y with X(lng) = x0 sin(lng) + x2 cos(lng), Y = -x1.
    // cos(lat) >= 0, so the best longitude does not depend on the latitude.
    const bool inside =
        x[0] * w.cosLng0 - x[2] * w.sinLng0 >= 0.0 && x[2] * w.sinLng1 - x[0] * w.cosLng1 >= 0.0;
    const double X =
        inside ? sqrt(x[0] * x[0] + x[2] * x[2])
               : std::max(x[0] * w.sinLng0 + x[2] * w.cosLng0, x[0] * w.sinLng1 + x[2] * w.cosLng1);
    const double Y = -x[1];
    // X cos(lat) + Y sin(lat) peaks inside the latitude range when it rises at the first
    // latitude and falls at the last one.
    if (Y * w.cosLat0 - X * w.sinLat0 >= 0.0 && Y * w.cosLat1 - X * w.sinLat1 <= 0.0) {
        return sqrt(X * X + Y * Y);
    }
    return std::max(X * w.cosLat0 + Y * w.sinLat0, X * w.cosLat1 + Y * w.sinLat1);
}

namespace {

double widenCos(double c, double extra) {
    const double angle = acos(std::max(-1.0, std::min(1.0, c))) + extra;
    return angle >= PI ? -2.0 : cos(angle);
}

}  // namespace

double faceLimit(double offset, double radius, double spread, int band) {
    // With the eye E = d V, a face of unit normal n through P is turned away with the margin
    // when (E - P).n <= -sin(margin) |E - P|; |E - P| <= d + radius makes that linear in d, so
    // the two ends of the band's reach decide.
    const double s = sin(FACE_MARGIN);
    const BandReach& reach = bandReach[band];
    double limit = (offset - s * radius) / reach.nearDistance - s;
    limit = std::min(limit, (offset - s * radius) / reach.farDistance - s);
    if (limit <= -1.0) return -2.0;
    return widenCos(limit, VIEW_MARGIN + spread);
}

double floorLimit(double floor, double radius, double spread, int band) {
    if (!globeFigures.eyeClear[band] || floor <= 0.0) return -2.0;
    // A point at this radius is hidden below the floor from an eye at distance d once it lies
    // more than acos(floor / d) + acos(floor / radius) from the view direction; the farthest
    // eye sees most.
    const double eyeAngle = acos(floor / bandReach[band].farDistance);
    const double pointAngle = acos(std::min(1.0, floor / radius));
    const double angle = eyeAngle + pointAngle + VIEW_MARGIN + spread;
    return angle >= PI ? -2.0 : cos(angle);
}

void frustumLimits(double centreDistance, double sphereRadius, int band, double* front,
                   double* back) {
    *front = -2.0;
    *back = -2.0;
    // A sphere whose centre lies at angle a from the view direction stays clear of the view
    // cone of the eye at distance d when |C| sin(a + cone) - d sin(cone) exceeds its radius;
    // that falls as d grows, so the farthest eye decides, and it holds for a between two bounds.
    const double far = bandReach[band].farDistance;
    const double s = (sphereRadius + far * sin(FRUSTUM_CONE)) / centreDistance;
    if (s >= 1.0) return;
    const double low = asin(s) - FRUSTUM_CONE + VIEW_MARGIN;
    const double high = PI - asin(s) - FRUSTUM_CONE - VIEW_MARGIN;
    if (high <= std::max(low, 0.0)) return;
    *front = low <= 0.0 ? 2.0 : cos(low);
    *back = -cos(high);
}

double shellFloor(const double axis[3], double angle) {
    const double lngStep = static_cast<double>(viewer.areaEast - viewer.areaWest) / viewer.gridCols;
    const double latStep =
        static_cast<double>(viewer.areaNorth - viewer.areaSouth) / (viewer.gridRows - 1);
    const double sinLat = std::max(-1.0, std::min(1.0, axis[1]));
    const double cosLat = sqrt(1.0 - sinLat * sinLat);
    const double lat = asin(sinLat) / RADIANS;
    const double lng = atan2(axis[0], axis[2]) / RADIANS;
    const double widest = std::min(PI, angle + globeFigures.faceReach);
    const double top = viewer.areaNorth - lat - widest / RADIANS;
    const double bottom = viewer.areaNorth - lat + widest / RADIANS;
    const int row0 = std::max(0, static_cast<int>(floor(top / latStep)));
    const int row1 = std::min(viewer.gridRows - 1, static_cast<int>(ceil(bottom / latStep)));
    float least = 1e30f;
    if (angle >= BAND_SEARCH) {
        // The box round the cap: its rows, and the cap's widest longitude reach for all of them.
        int first = 0;
        int count = CULL_RUNS;
        if (lat + widest / RADIANS < 90.0 && lat - widest / RADIANS > -90.0) {
            columnTiles(lng, asin(std::min(1.0, sin(widest) / cosLat)) / RADIANS, lngStep, &first,
                        &count);
        }
        for (int band = row0 / CULL_RUN_ROWS; band <= row1 / CULL_RUN_ROWS; band++)
            least = std::min(least, spanLeast(bandSpans[band], first, count, bandLeast[band]));
        return least;
    }
    double reach = 0.0;
    for (int row = row0; row <= row1; row++)
        reach = std::max(reach, rowReach[row]);
    const double around = cos(std::min(PI, angle + reach));
    const int halfCols = viewer.gridCols / 2;
    for (int row = row0; row <= row1; row++) {
        // Grid points of this row within the angle (and the reach of their faces) of the axis:
        // cos(distance) = sin(lat) sin(rowLat) + cos(lat) cos(rowLat) cos(lng offset).
        const double across = cosLat * rowCos[row];
        int first = 0;
        int count = CULL_RUNS;
        if (across > 1e-9) {
            const double c = (around - sinLat * rowSin[row]) / across;
            if (c > 1.0) continue;
            if (c > -1.0) {
                // The first column offset whose cosine falls below c lies outside.
                const int beyond =
                    static_cast<int>(std::upper_bound(columnCos, columnCos + halfCols + 1, c,
                                                      [](double v, double e) { return v > e; }) -
                                     columnCos);
                columnTiles(lng, beyond * lngStep, lngStep, &first, &count);
            }
        } else if (around > sinLat * rowSin[row]) {
            continue;
        }
        least = std::min(least, spanLeast(floorSpans[row], first, count, floorRowLeast[row]));
    }
    return least;
}

namespace {

double occluderFloor(const double axis[3], double spread, double radius, double nearest) {
    // A line from the eye that dips below a floor rho before reaching a point P first does so
    // within acos(rho / |P|) of P, so only the faces that near have to lie farther out than
    // rho: the line has then passed into the terrain, through a face in front of P.
    //
    // Along the line, P lies at least sqrt(|P|^2 - g^2) - sqrt(rho^2 - g^2) beyond that face,
    // with g the floor of the whole globe (below g the whole ball is inside the terrain), so
    // rho stays low enough for that to be DEPTH_GAP.
    const double global = globeFigures.lowestFloor - FLOOR_EPSILON;
    const double span = nearest * nearest - global * global;
    double gapCap;
    if (span > DEPTH_GAP * DEPTH_GAP) {
        const double t = sqrt(span) - DEPTH_GAP;
        gapCap = sqrt(t * t + global * global);
    } else {
        gapCap = sqrt(std::max(0.0, global * global - DEPTH_GAP * DEPTH_GAP));
    }
    // The floor cannot come out above the points' own nearest distance, which rules out the
    // neighbourhoods too small to hold the line's first dip below it.
    const double smallest = spread + acos(std::min(1.0, std::min(nearest, gapCap) / radius));
    for (double degrees : neighbourhoods) {
        const double around = degrees * RADIANS;
        if (around < smallest) continue;
        const double rho = std::min(shellFloor(axis, around) - FLOOR_EPSILON, gapCap);
        if (rho > 0.0 && spread + acos(std::min(1.0, rho / radius)) <= around) return rho;
    }
    return std::min(global, gapCap);
}

}  // namespace

namespace {

// Floors and reaches of the quads of one group, into its column tile and groupReach.
void measureGroup(int group) {
    const double lngStep =
        static_cast<double>(viewer.areaEast - viewer.areaWest) / viewer.gridCols * RADIANS;
    const int quads = viewer.stripLength / 2 - 1;
    double* reach = groupReach[group];
    for (int r = 0; r < MAX_GRID; r++) {
        reach[r] = 0.0;
        floorMap[r][group] = 1e30f;
    }
    int rows[7];
    const int strips = groupStrips(group, rows);
    for (int s = 0; s < strips; s++) {
        for (int i = 0; i < quads; i++) {
            QuadShape q;
            measureQuad(rows[s], i, &q);
            quadFloor[rows[s]][i].store(NAN, std::memory_order_relaxed);
            // The faces count in the row of the quad's first corner, and in the column tile of
            // its strip, which is the group's.
            const uint32_t first = stripIndices[rows[s]][2 * i];
            const int column = static_cast<int>(first / MAX_GRID);
            const int row = static_cast<int>(first % MAX_GRID);
            float& floor = floorMap[row][group];
            floor = std::min(floor, lowerFloat(quadNearest(q)));
            const double theta = column * lngStep;
            const double grid[3] = {rowCos[row] * sin(theta), rowSin[row],
                                    rowCos[row] * cos(theta)};
            for (const double* corner : q.corner) {
                double dir[3] = {0.0, 0.0, 1.0};
                normalise(corner, dir);
                // A little over, for the rounding of the angles the floor search uses.
                const double angle = acos(std::min(1.0, dot(grid, dir))) + 0.01 * RADIANS;
                reach[row] = std::max(reach[row], angle);
            }
        }
    }
}

}  // namespace

void measureShell() {
    const double lngStep =
        static_cast<double>(viewer.areaEast - viewer.areaWest) / viewer.gridCols * RADIANS;
    const double latStep =
        static_cast<double>(viewer.areaNorth - viewer.areaSouth) / (viewer.gridRows - 1) * RADIANS;
    for (int r = 0; r < viewer.gridRows; r++) {
        const double phi = viewer.areaNorth * RADIANS - r * latStep;
        rowSin[r] = sin(phi);
        rowCos[r] = cos(phi);
    }
    forEachItem(CULL_GROUPS, measureGroup);
    double widest = 0.0;
    for (int r = 0; r < MAX_GRID; r++) {
        rowReach[r] = 0.0;
        for (int g = 0; g < CULL_GROUPS; g++)
            rowReach[r] = std::max(rowReach[r], groupReach[g][r]);
        widest = std::max(widest, rowReach[r]);
    }
    globeFigures.faceReach = widest;

    float lowest = 1e30f;
    for (int b = 0; b < CULL_RUNS; b++) {
        for (int c = 0; c < CULL_RUNS; c++)
            bandSpans[b][0][c] = 1e30f;
    }
    for (int r = 0; r < MAX_GRID; r++) {
        for (int c = 0; c < CULL_RUNS; c++) {
            floorSpans[r][0][c] = floorMap[r][c];
            bandSpans[r / CULL_RUN_ROWS][0][c] =
                std::min(bandSpans[r / CULL_RUN_ROWS][0][c], floorMap[r][c]);
        }
        fillSpans(floorSpans[r], &floorRowLeast[r]);
        lowest = std::min(lowest, floorRowLeast[r]);
    }
    for (int b = 0; b < CULL_RUNS; b++)
        fillSpans(bandSpans[b], &bandLeast[b]);
    globeFigures.lowestFloor = lowest;
    for (int k = 0; k <= viewer.gridCols / 2; k++)
        columnCos[k] = cos(k * lngStep);
    for (int n = 1, level = 0; n <= CULL_RUNS; n++) {
        if ((2 << level) <= n) level++;
        spanLevel[n] = level;
    }

    double top = 0.0;
    for (int c = 0; c < viewer.gridCols; c++) {
        for (int r = 0; r < viewer.gridRows; r++) {
            const Position& p = positions[cellIndex(c, r)];
            const double v[3] = {p.x, p.y, p.z};
            top = std::max(top, length(v));
        }
    }
    globeFigures.topRadius = top;
    for (int band = 0; band < CULL_BANDS; band++)
        globeFigures.eyeClear[band] = bandReach[band].nearDistance >= top + NEAR_CLEARANCE;
}

namespace {

void boundGroup(int group) {
    int rows[7];
    const int strips = groupStrips(group, rows);
    QuadShape quads[RUN_QUAD_CAP];
    for (int end = 0; end < 2; end++) {
        for (int run = 0; run < CULL_RUNS; run++) {
            int first;
            int last;
            runQuadRange(end == 1, run, &first, &last);
            int count = 0;
            for (int s = 0; s < strips; s++) {
                for (int i = first; i < last; i++)
                    measureQuad(rows[s], i, &quads[count++]);
            }
            boundQuads(quads, count, &runBounds[end][group][run]);
        }
    }
}

// Fills the run bounds of every group, from both ends, for the current strip step.
void buildRunBounds() {
    forEachItem(CULL_GROUPS, boundGroup);
}

// True when every quad of the run is hidden from every view of the slice.
bool runHidden(bool fromEnd, int group, int run, int band, const ViewWindow& window) {
    if (boundsHidden(runBounds[fromEnd ? 1 : 0][group][run], band, window)) return true;
    int rows[7];
    const int strips = groupStrips(group, rows);
    int first;
    int last;
    runQuadRange(fromEnd, run, &first, &last);
    for (int s = 0; s < strips; s++) {
        for (int i = first; i < last; i++) {
            if (!quadHidden(rows[s], i, band, window)) return false;
        }
    }
    return true;
}

// One slice of the table at the current step: each group's strips keep the runs at either end
// that every view of the slice cannot see, less whatever an earlier step kept.
void scanSlice(int index) {
    const int band = index / (CULL_BUCKETS * CULL_BUCKETS);
    const int lng = index / CULL_BUCKETS % CULL_BUCKETS;
    const int lat = index % CULL_BUCKETS;
    ViewWindow window;
    setViewWindow(lng, lat, &window);
    uint8_t(*slice)[2] = cullTable[band][lng][lat];
    for (int group = 0; group < CULL_GROUPS; group++) {
        int s = 0;
        while (s < CULL_RUNS && runHidden(false, group, s, band, window))
            s++;
        // A strip hidden whole at this step leaves the end count to the others.
        int e = CULL_RUNS;
        if (s < CULL_RUNS) {
            e = 0;
            while (e < CULL_RUNS && runHidden(true, group, e, band, window))
                e++;
        }
        slice[group][0] = static_cast<uint8_t>(std::min<int>(slice[group][0], s));
        slice[group][1] = static_cast<uint8_t>(std::min<int>(slice[group][1], e));
    }
}

}  // namespace

void makeCullTable() {
    memset(cullTable, 0xff, sizeof cullTable);
    for (int step = 1; step <= 3; step++) {
        buildStripIndices(step);
        measureShell();
        buildRunBounds();
        forEachItem(CULL_BANDS * CULL_BUCKETS * CULL_BUCKETS, scanSlice);
    }
    for (int band = 0; band < CULL_BANDS; band++) {
        for (int lng = 0; lng < CULL_BUCKETS; lng++) {
            for (int lat = 0; lat < CULL_BUCKETS; lat++) {
                for (int group = 0; group < CULL_GROUPS; group++) {
                    uint8_t* skip = cullTable[band][lng][lat][group];
                    if (skip[0] == CULL_RUNS) {
                        skip[1] = 0;
                    } else if (skip[0] + skip[1] > MAX_PARTIAL_CUT) {
                        // Some run in between can be seen: keep enough for the strip to be drawn.
                        skip[0] = static_cast<uint8_t>(std::min<int>(skip[0], MAX_PARTIAL_CUT));
                        skip[1] = static_cast<uint8_t>(MAX_PARTIAL_CUT - skip[0]);
                    }
                }
            }
        }
    }
}
