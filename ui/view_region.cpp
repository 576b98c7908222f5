#include "ui/view_region.h"

#include <algorithm>
#include <cmath>

#include "app/viewer_state.h"
#include "mesh/geo.h"
#include "ui/readout.h"

namespace {

// Samples along each window edge and round the limb: the bounds of the region on a sphere are
// found on its outline, which they trace to a small part of a cell of the largest grid.
constexpr int EDGE_SAMPLES = 1024;
constexpr int LIMB_SAMPLES = 4096;
// A region that takes this much of the grid each way is the whole grid for a closer look: the
// start view of a flat patch leaves a percent of it outside the window at either side.
constexpr double WHOLE_SHARE = 0.95;
// The most corners the patch keeps through six clipping planes.
constexpr int MOST_CORNERS = 16;

struct Vec3 {
    double x, y, z;
};

Vec3 add(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 scaled(const Vec3& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 unit(const Vec3& a) {
    return scaled(a, 1.0 / std::sqrt(dot(a, a)));
}

// The view: the body rotation (column-major, eye = rotation x body) and the camera distance.
struct View {
    const float* m;
    double zoom;
    double halfWidth;
    double halfHeight;
};

View currentView() {
    return {viewer.objectTrackball.matrix, viewer.zoom, viewer.frustumHalfWidth,
            viewer.frustumHalfHeight};
}

// Body coordinates to eye coordinates, the camera distance included, and back.
Vec3 toEye(const View& v, const Vec3& p) {
    const float* m = v.m;
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z, m[1] * p.x + m[5] * p.y + m[9] * p.z,
            m[2] * p.x + m[6] * p.y + m[10] * p.z + v.zoom};
}
Vec3 toBody(const View& v, const Vec3& q) {
    const float* m = v.m;
    const Vec3 e = {q.x, q.y, q.z - v.zoom};
    return {m[0] * e.x + m[1] * e.y + m[2] * e.z, m[4] * e.x + m[5] * e.y + m[6] * e.z,
            m[8] * e.x + m[9] * e.y + m[10] * e.z};
}

// The signed distances of an eye point inside the frustum's six planes: all at least 0 inside.
void frustumSides(const View& v, const Vec3& q, double side[6]) {
    const double depth = -q.z;
    side[0] = depth - NEAR_PLANE;
    side[1] = FAR_PLANE - depth;
    side[2] = v.halfWidth * depth + q.x;
    side[3] = v.halfWidth * depth - q.x;
    side[4] = v.halfHeight * depth + q.y;
    side[5] = v.halfHeight * depth - q.y;
}

bool insideFrustum(const View& v, const Vec3& q) {
    double side[6];
    frustumSides(v, q, side);
    for (double s : side)
        if (s < 0.0) return false;
    return true;
}

// The fractional grid box a run of ground points spans, and the bounds it gives.
struct Bounds {
    bool any;
    double west, east, north, south;
};

void include(Bounds* b, double lng, double lat) {
    if (!b->any) {
        *b = {true, lng, lng, lat, lat};
        return;
    }
    b->west = std::min(b->west, lng);
    b->east = std::max(b->east, lng);
    b->north = std::max(b->north, lat);
    b->south = std::min(b->south, lat);
}

// The patch's square in its plane, clipped by the frustum one plane after another.
Bounds patchBounds(const View& v) {
    const double half = PATCH_SIZE / 2.0;
    const double square[4][2] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};
    Vec3 corners[MOST_CORNERS];
    int count = 0;
    for (const auto& c : square)
        corners[count++] = toEye(v, {c[0], c[1], 0.0});
    for (int plane = 0; plane < 6 && count > 0; plane++) {
        Vec3 kept[MOST_CORNERS];
        int keptCount = 0;
        for (int k = 0; k < count; k++) {
            const Vec3& a = corners[k];
            const Vec3& b = corners[(k + 1) % count];
            double sa[6];
            double sb[6];
            frustumSides(v, a, sa);
            frustumSides(v, b, sb);
            if (sa[plane] >= 0.0 && keptCount < MOST_CORNERS) kept[keptCount++] = a;
            if ((sa[plane] >= 0.0) != (sb[plane] >= 0.0) && keptCount < MOST_CORNERS) {
                const double t = sa[plane] / (sa[plane] - sb[plane]);
                kept[keptCount++] = add(a, scaled(add(b, scaled(a, -1.0)), t));
            }
        }
        std::copy(kept, kept + keptCount, corners);
        count = keptCount;
    }
    Bounds b = {false, 0, 0, 0, 0};
    for (int k = 0; k < count; k++) {
        const Vec3 p = toBody(v, corners[k]);
        double col = 0.0;
        double row = 0.0;
        const double point[3] = {p.x, p.y, 0.0};
        groundGridPosition(point, &col, &row);
        col = std::clamp(col, 0.0, static_cast<double>(viewer.gridCols));
        row = std::clamp(row, 0.0, static_cast<double>(viewer.gridRows));
        include(&b, gridLongitude(col), gridLatitude(row));
    }
    return b;
}

// A point of the sphere seen in the window: its longitude and latitude, longitudes unwrapped
// to lie within half a turn of centre.
void includeSpherePoint(Bounds* b, const Vec3& p, double centre) {
    const double point[3] = {p.x, p.y, p.z};
    double col = 0.0;
    double row = 0.0;
    groundGridPosition(point, &col, &row);
    const double lng = gridLongitude(col);
    include(b, centre + std::remainder(lng - centre, 360.0), gridLatitude(row));
}

// The nearer point where the ray from origin along direction meets the sphere, in front of the
// near plane; false when it misses.
bool hitSphere(const Vec3& origin, const Vec3& direction, Vec3* hit) {
    const double a = dot(direction, direction);
    const double b = dot(origin, direction);
    const double c = dot(origin, origin) - BODY_RADIUS * BODY_RADIUS;
    const double disc = b * b - a * c;
    if (disc < 0.0) return false;
    const double t = (-b - std::sqrt(disc)) / a;
    if (t < NEAR_PLANE || t > FAR_PLANE) return false;
    *hit = add(origin, scaled(direction, t));
    return true;
}

// The body point the ray through the window point (ndcX, ndcY) meets, if any.
bool sphereUnder(const View& v, double ndcX, double ndcY, const Vec3& eye, Vec3* hit) {
    const Vec3 inEye = {ndcX * v.halfWidth, ndcY * v.halfHeight, -1.0};
    const Vec3 direction = add(toBody(v, inEye), scaled(eye, -1.0));
    return hitSphere(eye, direction, hit);
}

// The outline of the sphere's part in view (where the window's edges cross the body, and the
// limb inside the window), and a pole when one is in view.
Bounds sphereBounds(const View& v) {
    Bounds b = {false, 0, 0, 0, 0};
    const Vec3 eye = toBody(v, {0.0, 0.0, 0.0});
    const double distance = std::sqrt(dot(eye, eye));
    if (distance <= BODY_RADIUS) return b;
    // The longitudes are unwrapped around the point facing the eye.
    const Vec3 facing = scaled(eye, BODY_RADIUS / distance);
    double centreCol = 0.0;
    double centreRow = 0.0;
    const double facingPoint[3] = {facing.x, facing.y, facing.z};
    groundGridPosition(facingPoint, &centreCol, &centreRow);
    const double centre = gridLongitude(centreCol);
    Vec3 centreHit;
    if (sphereUnder(v, 0.0, 0.0, eye, &centreHit)) includeSpherePoint(&b, centreHit, centre);
    for (int k = 0; k <= EDGE_SAMPLES; k++) {
        const double s = -1.0 + 2.0 * k / EDGE_SAMPLES;
        const double edges[4][2] = {{s, -1.0}, {s, 1.0}, {-1.0, s}, {1.0, s}};
        for (const double* e : edges) {
            Vec3 hit;
            if (sphereUnder(v, e[0], e[1], eye, &hit)) includeSpherePoint(&b, hit, centre);
        }
    }
    // The limb: the circle where the lines of sight graze the sphere.
    const Vec3 axis = unit(eye);
    const Vec3 limbCentre = scaled(axis, BODY_RADIUS * BODY_RADIUS / distance);
    const double limbRadius =
        BODY_RADIUS * std::sqrt(1.0 - BODY_RADIUS * BODY_RADIUS / (distance * distance));
    const Vec3 helper = std::fabs(axis.x) < 0.9 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 1.0, 0.0};
    const Vec3 e1 = unit(cross(axis, helper));
    const Vec3 e2 = cross(axis, e1);
    for (int k = 0; k < LIMB_SAMPLES; k++) {
        const double a = 2.0 * PI * k / LIMB_SAMPLES;
        const Vec3 p = add(limbCentre, add(scaled(e1, limbRadius * std::cos(a)),
                                           scaled(e2, limbRadius * std::sin(a))));
        if (insideFrustum(v, toEye(v, p))) includeSpherePoint(&b, p, centre);
    }
    if (!b.any) return b;
    // A pole in view: every longitude meets it.
    for (double sign : {1.0, -1.0}) {
        const Vec3 pole = {0.0, sign * BODY_RADIUS, 0.0};
        const bool faces = dot(add(pole, scaled(eye, -1.0)), pole) < 0.0;
        if (faces && insideFrustum(v, toEye(v, pole))) {
            if (sign > 0.0) b.north = 90.0;
            if (sign < 0.0) b.south = -90.0;
            b.west = centre - 180.0;
            b.east = centre + 180.0;
        }
    }
    return b;
}

}  // namespace

void regionInView(ViewRegion* region) {
    *region = ViewRegion{};
    if (viewer.trackballWidth <= 0 || viewer.trackballHeight <= 0 || viewer.gridCols < 2 ||
        viewer.gridRows < 2) {
        return;
    }
    const View v = currentView();
    Bounds b = viewer.sphereFlag == 1 ? sphereBounds(v) : patchBounds(v);
    if (!b.any) return;
    const double gridWest = std::fmin(viewer.exactWest, viewer.exactEast);
    const double gridEast = std::fmax(viewer.exactWest, viewer.exactEast);
    const double gridNorth = std::fmax(viewer.exactNorth, viewer.exactSouth);
    const double gridSouth = std::fmin(viewer.exactNorth, viewer.exactSouth);
    b.north = std::fmin(b.north, gridNorth);
    b.south = std::fmax(b.south, gridSouth);
    if (viewer.wholeGlobe) {
        if (b.east - b.west >= 360.0) {
            b.west = gridWest;
            b.east = gridEast;
        }
    } else {
        b.west = std::fmax(b.west, gridWest);
        b.east = std::fmin(b.east, gridEast);
    }
    if (!(b.west < b.east) || !(b.south < b.north)) return;
    region->any = true;
    region->west = b.west;
    region->east = b.east;
    region->north = b.north;
    region->south = b.south;
    region->wholeGrid = b.east - b.west >= WHOLE_SHARE * (gridEast - gridWest) &&
                        b.north - b.south >= WHOLE_SHARE * (gridNorth - gridSouth);
}
