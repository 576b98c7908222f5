#include "tests/support/view_reference.h"

#include <cmath>

#include "base/viewer_state.h"
#include "data/grid.h"
#include "mesh/strips.h"
#include "render/frame.h"

namespace {

struct Point {
    double x, y, z;
};

Point pointOf(uint32_t index) {
    return {positions[index].x, positions[index].y, positions[index].z};
}

// Some triangle either diagonal of the quad makes turns its outer side to the eye.
bool facesEye(const CullView& view, const Point corner[4]) {
    static const int triangles[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}, {1, 2, 3}};
    for (const int* t : triangles) {
        const Point& a = corner[t[0]];
        const Point& b = corner[t[1]];
        const Point& c = corner[t[2]];
        const double ab[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const double ac[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        // Clockwise seen from outside: ac x ab points outward.
        const double n[3] = {ac[1] * ab[2] - ac[2] * ab[1], ac[2] * ab[0] - ac[0] * ab[2],
                             ac[0] * ab[1] - ac[1] * ab[0]};
        const double toEye[3] = {view.eye[0] - a.x, view.eye[1] - a.y, view.eye[2] - a.z};
        if (n[0] * toEye[0] + n[1] * toEye[1] + n[2] * toEye[2] > 0.0) return true;
    }
    return false;
}

// No plane of the frustum has all four corners outside it.
bool reachesFrustum(const CullView& view, const Point corner[4]) {
    for (const double* p : view.planes) {
        bool allOutside = true;
        for (int k = 0; k < 4 && allOutside; k++) {
            const Point& q = corner[k];
            allOutside = p[0] * q.x + p[1] * q.y + p[2] * q.z + p[3] < 0.0;
        }
        if (allOutside) return false;
    }
    return true;
}

}  // namespace

bool quadShows(const CullView& view, int row, int quad) {
    const uint32_t* e = &stripIndices[row][2 * quad];
    const Point corner[4] = {pointOf(e[0]), pointOf(e[1]), pointOf(e[3]), pointOf(e[2])};
    return facesEye(view, corner) && reachesFrustum(view, corner);
}

bool exactStripTrim(const CullView& view, int row, int* first, int* last) {
    const int quads = viewer.stripLength / 2 - 1;
    int a = 0;
    while (a < quads && !quadShows(view, row, a))
        a++;
    if (a == quads) return false;
    int b = quads - 1;
    while (!quadShows(view, row, b))
        b--;
    *first = a;
    *last = b;
    return true;
}

void viewFor(const float rotation[16], float zoom, int width, int height, CullView* view) {
    // The frustum extents as the reshape callback sets them, then glFrustum and glTranslatef.
    float halfWidth = FRUSTUM_HALF;
    float halfHeight = FRUSTUM_HALF;
    if (height < width) halfHeight = FRUSTUM_HALF * height / width;
    if (width < height) halfWidth = FRUSTUM_HALF * width / height;
    const float n = 1.0f;
    const float f = 400.0f;
    float projection[16] = {};
    projection[0] = n / halfWidth;
    projection[5] = n / halfHeight;
    projection[10] = -(f + n) / (f - n);
    projection[11] = -1.0f;
    projection[14] = -2.0f * f * n / (f - n);
    // x T(0, 0, zoom): the fourth column gains the third times zoom.
    for (int i = 0; i < 4; i++)
        projection[12 + i] += projection[8 + i] * zoom;
    setCullView(projection, rotation, view);
}
