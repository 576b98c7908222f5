#include "tools/make_cull/cull_maker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "app/viewer_state.h"
#include "mesh/grid.h"
#include "mesh/strips.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double RADIANS = PI / 180.0;

// The view angles come from float arithmetic on an accumulated rotation, so a view can land in
// a bucket whose window misses it by a little; every window is widened by this angle.
constexpr double VIEW_MARGIN = 0.5 * RADIANS;
// A face counts as turned away only when the eye sits this far behind its plane, so that the
// rasteriser's own rounding of nearly edge-on faces cannot turn one toward the eye.
constexpr double FACE_MARGIN = 1.0 * RADIANS;
// The ball lies this far below every drawn face, so a hidden point is always far behind the
// face that covers it in the depth buffer.
constexpr double DEPTH_MARGIN = 0.05;
// The eye must stay this far above the highest vertex for the face in front of a hidden point
// to lie beyond the near plane at 1.
constexpr double NEAR_CLEARANCE = 1.5;
// Half angle of the cone around the frustum with half extents 0.245 on both sides at distance
// 1: every window shape and every roll about the view axis fits inside it.
const double FRUSTUM_CONE = atan(0.245 * sqrt(2.0)) + 0.25 * RADIANS;

// The most quads one run of one group holds: six strips of six rows at step 1.
constexpr int RUN_QUAD_CAP = 36;

// Four corners of a quad in drawing order around it, with the unit outward normals of the four
// triangles that its two diagonals can make.
struct QuadShape {
    double corner[4][3];
    double normal[4][3];
    double offset[4];  // distance of each triangle's plane from the centre
    bool degenerate;   // some triangle has no usable normal
};

// Corner triples of the triangles either diagonal makes, each in the quad's own turning order.
const int triangleCorners[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}, {1, 2, 3}};

RunBounds runBounds[2][CULL_GROUPS][CULL_RUNS];
QuadShape runQuads[RUN_QUAD_CAP];

double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double length(const double a[3]) {
    return sqrt(dot(a, a));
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
    double point[3];
    const double vc = d1 * d4 - d3 * d2;
    const double cp[3] = {-c[0], -c[1], -c[2]};
    const double d5 = dot(ab, cp);
    const double d6 = dot(ac, cp);
    const double vb = d5 * d2 - d1 * d6;
    const double va = d3 * d6 - d5 * d4;
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) {
        const double v = d1 / (d1 - d3);
        for (int k = 0; k < 3; k++)
            point[k] = a[k] + v * ab[k];
    } else if (d6 >= 0.0 && d5 <= d6) {
        return length(c);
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

// Start columns of the strips of one group at the current step, seam list row included.
int groupStrips(int group, int rows[7]) {
    const int step = viewer.stripStep;
    int n = 0;
    for (int c = group * 6; c < group * 6 + 6; c++) {
        if (c % step == 0 && c < viewer.gridCols - step - 1) rows[n++] = c;
    }
    if (group == (viewer.gridCols - 1) / 6) rows[n++] = viewer.gridCols - 1;
    return n;
}

// Unit vector along v; false when v has no length.
bool normalise(const double v[3], double out[3]) {
    const double len = length(v);
    if (len == 0.0) return false;
    for (int k = 0; k < 3; k++)
        out[k] = v[k] / len;
    return true;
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

// Limits are kept as floats; rounding a limit toward the side that passes less keeps them safe.
float lowerFloat(double v) {
    const float f = static_cast<float>(v);
    return static_cast<double>(f) > v ? std::nextafter(f, -3.0f) : f;
}

// Bounds of a set of quads: cones of normals and of vertex directions, a bounding sphere.
void boundQuads(const QuadShape* quads, int count, RunBounds* out) {
    static double normals[4 * RUN_QUAD_CAP][3];
    static double points[4 * RUN_QUAD_CAP][3];
    double normalSum[3] = {0.0, 0.0, 0.0};
    double pointSum[3] = {0.0, 0.0, 0.0};
    double low[3] = {1e30, 1e30, 1e30};
    double high[3] = {-1e30, -1e30, -1e30};
    double offset = 1e30;
    double radius = 0.0;
    bool degenerate = false;
    int nn = 0;
    for (int i = 0; i < count; i++) {
        const QuadShape& q = quads[i];
        degenerate = degenerate || q.degenerate;
        for (int t = 0; t < 4; t++) {
            offset = std::min(offset, q.offset[t]);
            memcpy(normals[nn++], q.normal[t], sizeof normals[0]);
            for (int k = 0; k < 3; k++)
                normalSum[k] += q.normal[t][k];
        }
        for (int c = 0; c < 4; c++) {
            const double* p = q.corner[c];
            radius = std::max(radius, length(p));
            normalise(p, points[4 * i + c]);
            for (int k = 0; k < 3; k++) {
                pointSum[k] += p[k];
                low[k] = std::min(low[k], p[k]);
                high[k] = std::max(high[k], p[k]);
            }
        }
    }
    double normalAxis[3] = {0.0, 0.0, 1.0};
    double pointAxis[3] = {0.0, 0.0, 1.0};
    if (!normalise(normalSum, normalAxis)) degenerate = true;
    normalise(pointSum, pointAxis);
    const double normalSpread = degenerate ? PI : coneSpread(normalAxis, normals, nn);
    const double pointSpread = coneSpread(pointAxis, points, 4 * count);

    double centre[3];
    for (int k = 0; k < 3; k++)
        centre[k] = 0.5 * (low[k] + high[k]);
    double sphere = 0.0;
    for (int i = 0; i < count; i++) {
        for (int c = 0; c < 4; c++) {
            const double* p = quads[i].corner[c];
            const double d[3] = {p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]};
            sphere = std::max(sphere, length(d));
        }
    }
    double centreAxis[3] = {0.0, 0.0, 1.0};
    const bool centred = normalise(centre, centreAxis);

    storeAxis(normalAxis, out->normalAxis);
    storeAxis(pointAxis, out->pointAxis);
    storeAxis(centreAxis, out->centreAxis);
    for (int band = 0; band < CULL_BANDS; band++) {
        out->faceLimit[band] =
            degenerate ? -2.0f : lowerFloat(faceLimit(offset, radius, normalSpread, band));
        out->ballLimit[band] = lowerFloat(ballLimit(radius, pointSpread, band));
        double front = -2.0;
        double back = -2.0;
        if (centred) frustumLimits(length(centre), sphere, band, &front, &back);
        out->frontLimit[band] = lowerFloat(front);
        out->backLimit[band] = lowerFloat(back);
    }
}

bool boundsHidden(const RunBounds& b, int band, const ViewWindow& window) {
    double axis[3] = {b.pointAxis[0], b.pointAxis[1], b.pointAxis[2]};
    if (maxViewDot(window, axis) <= b.ballLimit[band]) return true;
    for (int k = 0; k < 3; k++)
        axis[k] = b.normalAxis[k];
    if (maxViewDot(window, axis) <= b.faceLimit[band]) return true;
    for (int k = 0; k < 3; k++)
        axis[k] = b.centreAxis[k];
    if (maxViewDot(window, axis) > b.frontLimit[band]) return false;
    for (int k = 0; k < 3; k++)
        axis[k] = -axis[k];
    return maxViewDot(window, axis) <= b.backLimit[band];
}

// One quad on its own: all four triangles turned away, or all corners behind the ball, or the
// whole quad outside the view cone.
bool quadHidden(const QuadShape& q, int band, const ViewWindow& window) {
    RunBounds b;
    boundQuads(&q, 1, &b);
    if (boundsHidden(b, band, window)) return true;
    if (q.degenerate) return false;
    double radius = 0.0;
    for (int c = 0; c < 4; c++)
        radius = std::max(radius, length(q.corner[c]));
    for (int t = 0; t < 4; t++) {
        if (maxViewDot(window, q.normal[t]) > faceLimit(q.offset[t], radius, 0.0, band)) {
            return false;
        }
    }
    return true;
}

}  // namespace

const BandReach bandReach[CULL_BANDS] = {
    {140.0, std::numeric_limits<double>::infinity()},
    {110.0, 140.0},
    {50.0, 110.0},
};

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

double widenCos(double c, double extra) {
    const double angle = acos(std::max(-1.0, std::min(1.0, c))) + extra;
    return angle >= PI ? -2.0 : cos(angle);
}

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

double ballLimit(double radius, double spread, int band) {
    if (!globeFigures.ballInBand[band]) return -2.0;
    // A point at this radius is hidden from an eye at distance d once it lies more than
    // acos(rho / d) + acos(rho / radius) from the view direction; the farthest eye sees most.
    const double rho = globeFigures.ballRadius;
    const double far = bandReach[band].farDistance;
    const double eyeAngle = std::isinf(far) ? 0.5 * PI : acos(rho / far);
    const double pointAngle = acos(std::min(1.0, rho / radius));
    const double angle = eyeAngle + pointAngle + VIEW_MARGIN + spread;
    return angle >= PI ? -2.0 : cos(angle);
}

void frustumLimits(double centreDistance, double sphereRadius, int band, double* front,
                   double* back) {
    *front = -2.0;
    *back = -2.0;
    const double far = bandReach[band].farDistance;
    if (std::isinf(far)) return;
    // A sphere whose centre lies at angle a from the view direction stays clear of the view
    // cone of the eye at distance d when |C| sin(a + cone) - d sin(cone) exceeds its radius;
    // that falls as d grows, so the farthest eye decides, and it holds for a between two bounds.
    const double s = (sphereRadius + far * sin(FRUSTUM_CONE)) / centreDistance;
    if (s >= 1.0) return;
    const double low = asin(s) - FRUSTUM_CONE + VIEW_MARGIN;
    const double high = PI - asin(s) - FRUSTUM_CONE - VIEW_MARGIN;
    if (high <= std::max(low, 0.0)) return;
    *front = low <= 0.0 ? 2.0 : cos(low);
    *back = high >= PI ? 2.0 : -cos(high);
}

void runQuadRange(bool fromEnd, int run, int* first, int* last) {
    // The drawer starts 12 s / step entries in and stops 12 e / step entries short: that is
    // 6 / step pairs per run, and the quad before a pair goes with it.
    const int step = viewer.stripStep;
    const int quads = viewer.stripLength / 2 - 1;
    const int perRun = 6 / step;
    if (fromEnd) {
        *first = std::max(0, quads - perRun * (run + 1));
        *last = std::max(0, quads - perRun * run);
    } else {
        *first = std::min(quads, perRun * run);
        *last = std::min(quads, perRun * (run + 1));
    }
}

void measureGlobe() {
    double nearest = 1e30;
    double top = 0.0;
    for (int step = 1; step <= 3; step++) {
        buildStripIndices(step);
        const int quads = viewer.stripLength / 2 - 1;
        for (int group = 0; group < CULL_GROUPS; group++) {
            int rows[7];
            const int strips = groupStrips(group, rows);
            for (int s = 0; s < strips; s++) {
                for (int i = 0; i < quads; i++) {
                    QuadShape q;
                    measureQuad(rows[s], i, &q);
                    for (int t = 0; t < 4; t++) {
                        const int* tc = triangleCorners[t];
                        nearest = std::min(
                            nearest,
                            triangleNearest(q.corner[tc[0]], q.corner[tc[1]], q.corner[tc[2]]));
                    }
                    for (int c = 0; c < 4; c++)
                        top = std::max(top, length(q.corner[c]));
                }
            }
        }
    }
    globeFigures.ballRadius = nearest - DEPTH_MARGIN;
    globeFigures.topRadius = top;
    for (int band = 0; band < CULL_BANDS; band++)
        globeFigures.ballInBand[band] = bandReach[band].nearDistance >= top + NEAR_CLEARANCE;
}

void buildRunBounds() {
    for (int end = 0; end < 2; end++) {
        for (int group = 0; group < CULL_GROUPS; group++) {
            int rows[7];
            const int strips = groupStrips(group, rows);
            for (int run = 0; run < CULL_RUNS; run++) {
                int first;
                int last;
                runQuadRange(end == 1, run, &first, &last);
                int count = 0;
                for (int s = 0; s < strips; s++) {
                    for (int i = first; i < last; i++)
                        measureQuad(rows[s], i, &runQuads[count++]);
                }
                boundQuads(runQuads, count, &runBounds[end][group][run]);
            }
        }
    }
}

bool runHidden(bool fromEnd, int group, int run, int band, const ViewWindow& window) {
    if (boundsHidden(runBounds[fromEnd ? 1 : 0][group][run], band, window)) return true;
    int rows[7];
    const int strips = groupStrips(group, rows);
    int first;
    int last;
    runQuadRange(fromEnd, run, &first, &last);
    for (int s = 0; s < strips; s++) {
        for (int i = first; i < last; i++) {
            QuadShape q;
            measureQuad(rows[s], i, &q);
            if (!quadHidden(q, band, window)) return false;
        }
    }
    return true;
}

void makeCullTable() {
    measureGlobe();
    memset(cullTable, 0xff, sizeof cullTable);
    for (int step = 1; step <= 3; step++) {
        buildStripIndices(step);
        buildRunBounds();
        for (int band = 0; band < CULL_BANDS; band++) {
            for (int lng = 0; lng < CULL_BUCKETS; lng++) {
                for (int lat = 0; lat < CULL_BUCKETS; lat++) {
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
            }
        }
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
