#include "ui/view_region.h"

#include <algorithm>
#include <cmath>

#include "base/viewer_state.h"
#include "data/scene.h"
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

// The view: the body rotation (column-major, eye = rotation x body), the camera distance and
// a flat patch's pan.
struct View {
    const float* m;
    double zoom;
    double panX;
    double panY;
    double halfWidth;
    double halfHeight;
};

View windowView() {
    return {viewer.objectTrackball.matrix,
            viewer.zoom,
            viewer.panX,
            viewer.panY,
            viewer.frustumHalfWidth,
            viewer.frustumHalfHeight};
}

// Body coordinates to eye coordinates, the camera distance and the pan included, and back.
Vec3 toEye(const View& v, const Vec3& p) {
    const float* m = v.m;
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + v.panX,
            m[1] * p.x + m[5] * p.y + m[9] * p.z + v.panY,
            m[2] * p.x + m[6] * p.y + m[10] * p.z + v.zoom};
}
Vec3 toBody(const View& v, const Vec3& q) {
    const float* m = v.m;
    const Vec3 e = {q.x - v.panX, q.y - v.panY, q.z - v.zoom};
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

// The patch's rectangle in its plane, clipped by the frustum one plane after another.
Bounds patchBounds(const View& v) {
    const PatchLayout layout = patchLayout();
    const double halfWidth = 0.5 * layout.width;
    const double halfHeight = 0.5 * layout.height;
    const double rectangle[4][2] = {{-halfWidth, -halfHeight},
                                    {halfWidth, -halfHeight},
                                    {halfWidth, halfHeight},
                                    {-halfWidth, halfHeight}};
    Vec3 corners[MOST_CORNERS];
    int count = 0;
    for (const auto& c : rectangle)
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
        include(&b, gridLongitude(col), gridLatitude(row));
    }
    return b;
}

// A look at the sphere: the eye in body coordinates, the longitude the others are unwrapped
// around, and the part of the sphere the grid covers.
struct SphereLook {
    View v;
    Vec3 eye;
    double centre;
    bool wraps;  // the grid goes all the way round: any longitude is on it
    double west, east, north, south;
};

// The grid's longitude and latitude of a point of the sphere, longitudes unwrapped to lie within
// half a turn of the look's centre, or, on a grid that does not go round, from its west edge.
void groundPosition(const SphereLook& look, const Vec3& p, double* lng, double* lat) {
    const double point[3] = {p.x, p.y, p.z};
    double col = 0.0;
    double row = 0.0;
    groundGridPosition(point, &col, &row);
    const double from = look.wraps ? look.centre - 180.0 : look.west;
    *lng = from + std::fmod(std::fmod(gridLongitude(col) - from, 360.0) + 360.0, 360.0);
    *lat = gridLatitude(row);
}

// A point seen in the window counts when the grid covers it.
void includeSpherePoint(const SphereLook& look, Bounds* b, const Vec3& p) {
    double lng = 0.0;
    double lat = 0.0;
    groundPosition(look, p, &lng, &lat);
    const double slack = 1e-9;
    if (lat > look.north + slack || lat < look.south - slack) return;
    if (!look.wraps && lng > look.east + slack) return;
    include(b, lng, lat);
}

// The point of the sphere at a longitude and latitude of the grid.
Vec3 spherePoint(double lng, double lat) {
    const SphereLayout layout = sphereLayout();
    const double theta = gridColumnOf(lng) * layout.lngStep * RADIANS_PER_DEGREE;
    const double phi = lat * RADIANS_PER_DEGREE;
    return {BODY_RADIUS * std::cos(phi) * std::sin(theta), BODY_RADIUS * std::sin(phi),
            BODY_RADIUS * std::cos(phi) * std::cos(theta)};
}

// The point faces the eye and lies inside the window.
bool seen(const SphereLook& look, const Vec3& p) {
    return dot(add(p, scaled(look.eye, -1.0)), p) < 0.0 && insideFrustum(look.v, toEye(look.v, p));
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

// The outline of the grid's part in view: where the window's edges cross the body, the limb
// inside the window, and the grid's own edges in view; and a pole, when one is in view on a
// grid that goes round.
Bounds sphereBounds(const View& v) {
    Bounds b = {false, 0, 0, 0, 0};
    SphereLook look = {};
    look.v = v;
    look.eye = toBody(v, {0.0, 0.0, 0.0});
    const double distance = std::sqrt(dot(look.eye, look.eye));
    if (distance <= BODY_RADIUS) return b;
    look.west = std::fmin(viewer.exactWest, viewer.exactEast);
    look.east = std::fmax(viewer.exactWest, viewer.exactEast);
    look.north = std::fmax(viewer.exactNorth, viewer.exactSouth);
    look.south = std::fmin(viewer.exactNorth, viewer.exactSouth);
    look.wraps = look.east - look.west >= 360.0 - 1e-9;
    // The longitudes are unwrapped around the point facing the eye, taken within the grid's.
    const Vec3 facing = scaled(look.eye, BODY_RADIUS / distance);
    double centreLat = 0.0;
    look.centre = look.west + 180.0;
    groundPosition(look, facing, &look.centre, &centreLat);

    Vec3 centreHit;
    if (sphereUnder(v, 0.0, 0.0, look.eye, &centreHit)) includeSpherePoint(look, &b, centreHit);
    for (int k = 0; k <= EDGE_SAMPLES; k++) {
        const double s = -1.0 + 2.0 * k / EDGE_SAMPLES;
        const double edges[4][2] = {{s, -1.0}, {s, 1.0}, {-1.0, s}, {1.0, s}};
        for (const double* e : edges) {
            Vec3 hit;
            if (sphereUnder(v, e[0], e[1], look.eye, &hit)) includeSpherePoint(look, &b, hit);
        }
        // The grid's own edges: its northern and southern rows and, on a grid that does not
        // go round, its western and eastern columns.
        const double f = static_cast<double>(k) / EDGE_SAMPLES;
        const double lng = look.west + f * (look.east - look.west);
        const double lat = look.south + f * (look.north - look.south);
        const Vec3 rims[4] = {spherePoint(lng, look.north), spherePoint(lng, look.south),
                              spherePoint(look.west, lat), spherePoint(look.east, lat)};
        for (int r = 0; r < (look.wraps ? 2 : 4); r++)
            if (seen(look, rims[r])) includeSpherePoint(look, &b, rims[r]);
    }
    // The limb: the circle where the lines of sight graze the sphere.
    const Vec3 axis = unit(look.eye);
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
        if (insideFrustum(v, toEye(v, p))) includeSpherePoint(look, &b, p);
    }
    if (!b.any || !look.wraps) return b;
    // A pole in view: every longitude meets it.
    for (double sign : {1.0, -1.0}) {
        const Vec3 pole = {0.0, sign * BODY_RADIUS, 0.0};
        if (seen(look, pole)) {
            if (sign > 0.0) b.north = 90.0;
            if (sign < 0.0) b.south = -90.0;
            b.west = look.centre - 180.0;
            b.east = look.centre + 180.0;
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
    const View v = windowView();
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
