#include "ui/readout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/viewer_state.h"
#include "data/grid.h"
#include "mesh/geo.h"
#include "mesh/relief.h"
#include "mesh/strips.h"
#include "render/cull.h"

namespace {

// Samples per grid cell along the ray: two, so no cell is stepped over.
constexpr double SAMPLES_PER_CELL = 2.0;
constexpr int MAX_MARCH_STEPS = 1 << 16;
// A row this close to a pole, beyond where its first point stands, lies on it.
constexpr double ON_POLE_DEGREES = 1e-3;

// The numbers of the vertex geometry, worked out once per ray.
struct Geometry {
    bool sphere;
    bool wraps;  // a whole globe: the last column joins the first
    int cols;
    int rows;
    SphereLayout s;
    PatchLayout p;
    double nudge;      // how far the builder nudges points along the sphere
    double reliefLow;  // scene units below and above the base the drawn heights reach
    double reliefHigh;
    int drawnEnd;  // quads from column 0 up to this one are drawn
    bool caps;     // the poles are closed by the caps' fans
};

Geometry currentGeometry() {
    Geometry g{};
    g.sphere = viewer.sphereFlag == 1;
    g.wraps = viewer.wholeGlobe;
    g.cols = viewer.gridCols;
    g.rows = viewer.gridRows;
    // The same layout as the vertex builder's, from the same bounds.
    g.s = sphereLayout();
    g.p = patchLayout();
    g.nudge = g.s.nudged ? NUDGE : 0.0;
    // Heights from 0 to the range span the vertical scale about the base; a sea floor lowered
    // below the lowest height lies deeper.
    const double scale = std::fabs(viewer.verticalScale);
    const double lowest = viewer.heightMax > 0.0f ? lowestStoredHeight() / viewer.heightMax : 0.0;
    g.reliefLow = (0.5 - lowest) * scale;
    g.reliefHigh = 0.5 * scale;
    g.drawnEnd = drawnColumnEnd();
    g.caps = g.sphere && poleCapLength > 0;
    return g;
}

// Fractional grid position of a body point, undoing the vertex builder's turns and nudges
// on the sphere: the nudges depend on the point's own column and row, so a few rounds of
// substitution settle them. Near the poles, where the nudges swamp the columns, it is only
// a first guess; the triangle tests around it decide.
void gridPositionOf(const Geometry& g, const double p[3], double* col, double* row) {
    if (!g.sphere) {
        *col = (p[0] / g.p.width + 0.5) * g.cols - g.p.firstPoint;
        *row = (0.5 - p[1] / g.p.height) * g.rows - g.p.firstPoint;
        return;
    }
    const double across2 = p[0] * p[0] + p[2] * p[2];
    const double turn = std::atan2(p[0], p[2]);
    double u = 0.0;
    double v = 0.0;
    for (int round = 0; round < 3; round++) {
        const double across = std::sqrt(std::max(across2 - v * v, 0.0));
        const double radius = std::sqrt(std::max(across * across + p[1] * p[1] - u * u, 0.0));
        double theta = (turn - std::atan2(v, across)) * DEGREES_PER_RADIAN;
        if (theta < 0.0) theta += 360.0;
        const double phi = (std::atan2(p[1], across) - std::atan2(u, radius)) * DEGREES_PER_RADIAN;
        *col = theta / g.s.lngStep;
        *row = (g.s.north - phi) / g.s.latStep - g.s.firstRow;
        u = (*col / g.cols - 0.5) * 2.0 * g.nudge;
        v = (*row / g.rows - 0.5) * 2.0 * g.nudge;
    }
}

struct Hit {
    double t;  // ray parameter; INFINITY while nothing is hit
    double col;
    double row;
    unsigned polarDone;  // polar rows of quads (bits 0..3) and caps (4, 5) already tried
};

// The two rows of quads next to each pole of the sphere, numbered 0..3; -1 for the others
// (and for every row of a patch or of a sphere that stops short of the poles).
int polarRow(const Geometry& g, int r) {
    if (!g.sphere) return -1;
    const double pole = 90.0 - g.s.firstRow * std::fabs(g.s.latStep) - ON_POLE_DEGREES;
    for (int k = 0; k < 3; k++) {
        const double lat = g.s.north - (r + k + g.s.firstRow) * g.s.latStep;
        if (std::fabs(lat) > pole) return r <= 1 ? r : 2 + (g.rows - 2 - r);
    }
    return -1;
}

// The ray against one triangle of drawn points, seen from outside the body (or above the
// patch): true for a hit nearer than best's, with its ray parameter and the weights a and b
// of the second and third corners.
bool hitTriangle(const Geometry& g, const double o[3], const double d[3], const uint32_t corner[3],
                 const Hit& best, double* t, double* a, double* b) {
    double v[3][3];
    for (int k = 0; k < 3; k++) {
        const Position& p = positions[corner[k]];
        v[k][0] = p.x;
        v[k][1] = p.y;
        v[k][2] = p.z;
    }
    const double e1[3] = {v[1][0] - v[0][0], v[1][1] - v[0][1], v[1][2] - v[0][2]};
    const double e2[3] = {v[2][0] - v[0][0], v[2][1] - v[0][1], v[2][2] - v[0][2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double up = g.sphere ? n[0] * v[0][0] + n[1] * v[0][1] + n[2] * v[0][2] : n[2];
    const double facing = n[0] * d[0] + n[1] * d[1] + n[2] * d[2];
    // The outward side faces the eye when the ray runs against the outward normal.
    if (facing == 0.0 || (up > 0.0) == (facing > 0.0)) return false;
    const double pv[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
                          d[0] * e2[1] - d[1] * e2[0]};
    const double det = e1[0] * pv[0] + e1[1] * pv[1] + e1[2] * pv[2];
    if (det == 0.0) return false;
    const double tv[3] = {o[0] - v[0][0], o[1] - v[0][1], o[2] - v[0][2]};
    *a = (tv[0] * pv[0] + tv[1] * pv[1] + tv[2] * pv[2]) / det;
    if (*a < 0.0 || *a > 1.0) return false;
    const double qv[3] = {tv[1] * e1[2] - tv[2] * e1[1], tv[2] * e1[0] - tv[0] * e1[2],
                          tv[0] * e1[1] - tv[1] * e1[0]};
    *b = (d[0] * qv[0] + d[1] * qv[1] + d[2] * qv[2]) / det;
    if (*b < 0.0 || *a + *b > 1.0) return false;
    *t = (e2[0] * qv[0] + e2[1] * qv[1] + e2[2] * qv[2]) / det;
    return *t >= NEAR_PLANE && *t <= FAR_PLANE && *t < best.t;
}

// The drawn quad from grid point (c, r) to (c + 1, r + 1) as both its triangulations: which
// diagonal the rasteriser takes is its own choice, and both stay within the quad.
void testQuad(const Geometry& g, const double o[3], const double d[3], int c, int r, Hit* best) {
    if (g.wraps) c = (c % g.cols + g.cols) % g.cols;
    if (c < 0 || c >= g.drawnEnd || r < 0 || r > g.rows - 2) return;
    const int c1 = c + 1 == g.cols ? 0 : c + 1;
    const int triangles[4][3][2] = {{{c, r}, {c1, r}, {c1, r + 1}},
                                    {{c, r}, {c1, r + 1}, {c, r + 1}},
                                    {{c, r}, {c1, r}, {c, r + 1}},
                                    {{c1, r}, {c1, r + 1}, {c, r + 1}}};
    // Corner columns unwrapped across the seam, so the blend stays between them.
    const double right = c1 == 0 ? g.cols : c1;
    for (const auto& corner : triangles) {
        uint32_t index[3];
        double cols[3];
        for (int k = 0; k < 3; k++) {
            index[k] = static_cast<uint32_t>(cellIndex(corner[k][0], corner[k][1]));
            cols[k] = corner[k][0] == c ? c : right;
        }
        double t = 0.0;
        double a = 0.0;
        double b = 0.0;
        if (!hitTriangle(g, o, d, index, *best, &t, &a, &b)) continue;
        best->t = t;
        best->col = cols[0] + a * (cols[1] - cols[0]) + b * (cols[2] - cols[0]);
        best->row =
            corner[0][1] + a * (corner[1][1] - corner[0][1]) + b * (corner[2][1] - corner[0][1]);
    }
}

// The fan that closes the north (0) or the south (1) pole: its triangles join points far
// apart in column, so a hit takes its grid position from its place on the sphere.
void testCap(const Geometry& g, const double o[3], const double d[3], int cap, Hit* best) {
    const uint32_t* fan = poleCaps[cap];
    for (int k = 1; k + 1 < poleCapLength; k++) {
        const uint32_t index[3] = {fan[0], fan[k], fan[k + 1]};
        double t = 0.0;
        double a = 0.0;
        double b = 0.0;
        if (!hitTriangle(g, o, d, index, *best, &t, &a, &b)) continue;
        best->t = t;
        double p[3];
        for (int i = 0; i < 3; i++)
            p[i] = o[i] + t * d[i];
        gridPositionOf(g, p, &best->col, &best->row);
    }
}

// Every quad within one cell of the grid box from (c0, r0) to (c1, r1), the cells between two
// samples of the ray: on a whole globe the short way round. Near a pole, where the columns
// crowd together and the nudges blur which one a point is in, the whole polar row of quads.
void testQuadsBetween(const Geometry& g, const double o[3], const double d[3], int c0, int r0,
                      int c1, int r1, Hit* best) {
    int colLo = std::min(c0, c1);
    int colHi = std::max(c0, c1);
    if (g.wraps && colHi - colLo > g.cols / 2) {
        std::swap(colLo, colHi);
        colHi += g.cols;
    }
    const int rowLo = std::max(std::min(r0, r1) - 1, 0);
    const int rowHi = std::min(std::max(r0, r1) + 1, g.rows - 2);
    for (int r = rowLo; r <= rowHi; r++) {
        const int polar = polarRow(g, r);
        if (polar >= 0) {
            // Once per ray is enough for a whole row, and for the cap it borders.
            if (best->polarDone & (1u << polar)) continue;
            best->polarDone |= 1u << polar;
            for (int c = 0; c < g.cols; c++)
                testQuad(g, o, d, c, r, best);
            const int cap = polar < 2 ? 0 : 1;
            if (g.caps && (best->polarDone & (16u << cap)) == 0) {
                best->polarDone |= 16u << cap;
                testCap(g, o, d, cap, best);
            }
            continue;
        }
        for (int c = colLo - 1; c <= colHi + 1; c++)
            testQuad(g, o, d, c, r, best);
    }
}

// The ray parameters inside the box lo..hi; false when it misses.
bool boxSpan(const double o[3], const double d[3], const double lo[3], const double hi[3],
             double* t0, double* t1) {
    double enter = -INFINITY;
    double leave = INFINITY;
    for (int k = 0; k < 3; k++) {
        if (d[k] == 0.0) {
            if (o[k] < lo[k] || o[k] > hi[k]) return false;
            continue;
        }
        double a = (lo[k] - o[k]) / d[k];
        double b = (hi[k] - o[k]) / d[k];
        if (a > b) std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
    }
    *t0 = enter;
    *t1 = leave;
    return enter <= leave;
}

// The part of the ray the relief can occupy, clipped to the view volume, and the ray step
// that puts two samples in every grid cell.
bool reliefSpan(const Geometry& g, const double o[3], const double d[3], double* t0, double* t1,
                double* step) {
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double below = g.reliefLow + g.nudge;
    const double above = g.reliefHigh + g.nudge;
    double cell = 0.0;
    if (g.sphere) {
        if (!raySphere(o, d, BODY_RADIUS + above + g.nudge, t0, t1)) return false;
        const double degrees = std::min(std::fabs(g.s.lngStep), std::fabs(g.s.latStep));
        cell = degrees / DEGREES_PER_RADIAN * std::max(BODY_RADIUS - below, 1.0);
    } else {
        const double halfWidth = g.p.width / 2.0;
        const double halfHeight = g.p.height / 2.0;
        const double lo[3] = {-halfWidth, -halfHeight, -below};
        const double hi[3] = {halfWidth, halfHeight, above};
        if (!boxSpan(o, d, lo, hi, t0, t1)) return false;
        cell = std::min(g.p.width / g.cols, g.p.height / g.rows);
    }
    *t0 = std::max(*t0, NEAR_PLANE);
    *t1 = std::min(*t1, FAR_PLANE);
    if (*t0 > *t1) return false;
    *step = std::max(cell / SAMPLES_PER_CELL / length, (*t1 - *t0) / MAX_MARCH_STEPS);
    return true;
}

void pointAt(const double o[3], const double d[3], double t, double p[3]) {
    for (int k = 0; k < 3; k++)
        p[k] = o[k] + t * d[k];
}

}  // namespace

ReadoutView currentView(int x, int y) {
    ReadoutView view{};
    view.x = x;
    view.y = y;
    view.width = viewer.trackballWidth;
    view.height = viewer.trackballHeight;
    view.halfWidth = viewer.frustumHalfWidth;
    view.halfHeight = viewer.frustumHalfHeight;
    view.zoom = viewer.zoom;
    view.panX = viewer.panX;
    view.panY = viewer.panY;
    view.verticalScale = viewer.verticalScale;
    view.stripStep = viewer.stripStep;
    memcpy(view.bodyMatrix, viewer.objectTrackball.matrix, sizeof view.bodyMatrix);
    return view;
}

bool sameView(const ReadoutView& a, const ReadoutView& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
           a.halfWidth == b.halfWidth && a.halfHeight == b.halfHeight && a.zoom == b.zoom &&
           a.panX == b.panX && a.panY == b.panY && a.verticalScale == b.verticalScale &&
           a.stripStep == b.stripStep &&
           memcmp(a.bodyMatrix, b.bodyMatrix, sizeof a.bodyMatrix) == 0;
}

void pixelRay(const ReadoutView& view, double origin[3], double direction[3]) {
    const double ndcX = 2.0 * (view.x + 0.5) / view.width - 1.0;
    const double ndcY = 1.0 - 2.0 * (view.y + 0.5) / view.height;
    // Eye coordinates, before the camera distance and the pan the projection adds.
    const double eye[3] = {-static_cast<double>(view.panX), -static_cast<double>(view.panY),
                           -static_cast<double>(view.zoom)};
    const double ray[3] = {ndcX * view.halfWidth, ndcY * view.halfHeight, -1.0};
    // The body rotation is orthonormal: its transpose takes eye directions back to the body.
    const float* m = view.bodyMatrix;
    for (int i = 0; i < 3; i++) {
        origin[i] = 0.0;
        direction[i] = 0.0;
        for (int j = 0; j < 3; j++) {
            origin[i] += m[i * 4 + j] * eye[j];
            direction[i] += m[i * 4 + j] * ray[j];
        }
    }
}

bool projectToWindow(const ReadoutView& view, const double point[3], double* x, double* y) {
    const float* m = view.bodyMatrix;
    double eye[3];
    for (int i = 0; i < 3; i++)
        eye[i] = m[i] * point[0] + m[4 + i] * point[1] + m[8 + i] * point[2];
    const double depth = -(eye[2] + view.zoom);
    if (!(depth > NEAR_PLANE)) return false;
    const double ndcX = (eye[0] + view.panX) / depth / view.halfWidth;
    const double ndcY = (eye[1] + view.panY) / depth / view.halfHeight;
    *x = (ndcX + 1.0) / 2.0 * view.width;
    *y = (1.0 - ndcY) / 2.0 * view.height;
    return true;
}

bool raySphere(const double o[3], const double d[3], double radius, double* t0, double* t1) {
    const double a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double b = o[0] * d[0] + o[1] * d[1] + o[2] * d[2];
    const double c = o[0] * o[0] + o[1] * o[1] + o[2] * o[2] - radius * radius;
    const double disc = b * b - a * c;
    if (disc < 0.0) return false;
    const double root = std::sqrt(disc);
    *t0 = (-b - root) / a;
    *t1 = (-b + root) / a;
    return true;
}

bool castTerrainRay(const double origin[3], const double direction[3], double* col, double* row,
                    double* depth) {
    const Geometry g = currentGeometry();
    if (g.drawnEnd == 0) return false;
    double t0 = 0.0;
    double t1 = 0.0;
    double step = 0.0;
    if (!reliefSpan(g, origin, direction, &t0, &t1, &step)) return false;
    Hit best{INFINITY, 0.0, 0.0, 0u};
    bool first = true;
    int lastCol = 0;
    int lastRow = 0;
    // Two cells past a hit the ray can meet nothing nearer: every quad within a cell of the
    // ray up to there has been tried.
    const double settle = 2.0 * SAMPLES_PER_CELL * step;
    for (double t = t0; t <= t1 + step && t <= best.t + settle; t += step) {
        double p[3];
        pointAt(origin, direction, std::min(t, t1), p);
        double fc = 0.0;
        double fr = 0.0;
        gridPositionOf(g, p, &fc, &fr);
        if (!(std::fabs(fc) < 1e6 && std::fabs(fr) < 1e6)) continue;
        const int c = static_cast<int>(std::floor(fc));
        const int r = static_cast<int>(std::floor(fr));
        if (first) {
            lastCol = c;
            lastRow = r;
            first = false;
        }
        if (c == lastCol && r == lastRow && t > t0) continue;
        testQuadsBetween(g, origin, direction, lastCol, lastRow, c, r, &best);
        lastCol = c;
        lastRow = r;
    }
    if (best.t == INFINITY) return false;
    *col = best.col;
    *row = best.row;
    *depth = best.t;
    return true;
}

void groundGridPosition(const double point[3], double* col, double* row) {
    gridPositionOf(currentGeometry(), point, col, row);
}

void readPointer(int x, int y, PointerReading* reading) {
    *reading = PointerReading{};
    // Before the first reshape there is no window to look through, and a drag that left the
    // window reports places outside it.
    if (x < 0 || y < 0 || x >= viewer.trackballWidth || y >= viewer.trackballHeight) return;
    double origin[3];
    double direction[3];
    pixelRay(currentView(x, y), origin, direction);
    double col = 0.0;
    double row = 0.0;
    double depth = 0.0;
    if (!castTerrainRay(origin, direction, &col, &row, &depth)) return;
    reading->onBody = true;
    reading->depth = depth;
    reading->col = col;
    reading->row = row;
    int nearestCol = static_cast<int>(std::lround(col));
    if (nearestCol >= viewer.gridCols) nearestCol = viewer.wholeGlobe ? 0 : viewer.gridCols - 1;
    reading->nearestCol = std::max(nearestCol, 0);
    reading->nearestRow = std::clamp(static_cast<int>(std::lround(row)), 0, viewer.gridRows - 1);
    reading->longitude = gridLongitude(col);
    reading->latitude = gridLatitude(row);
    const int index = cellIndex(reading->nearestCol, reading->nearestRow);
    reading->height = sourceHeights[index];
    reading->noData = noDataCells[index] != 0;
}
