#include "ui/pan.h"

#include <cmath>

#include "base/viewer_state.h"
#include "data/scene.h"
#include "mesh/strips.h"
#include "render/frame.h"
#include "render/trackball.h"
#include "ui/readout.h"

namespace {

constexpr double DEGREES_PER_RADIAN = 180.0 / PI;

double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void cross(const double a[3], const double b[3], double out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

bool onSphere() {
    return viewer.sphereFlag == 1;
}

// The point of the sphere of this radius about the body's centre that the ray meets first in
// front of the eye; a ray that passes it by takes the point of its rim nearest to the ray, so
// that a pointer beyond the rim drags the rim along.
void sphereUnderRay(const double o[3], const double d[3], double radius, double out[3]) {
    double t0 = 0.0;
    double t1 = 0.0;
    if (raySphere(o, d, radius, &t0, &t1) && t1 > 0.0) {
        const double t = t0 > 0.0 ? t0 : t1;
        for (int k = 0; k < 3; k++)
            out[k] = o[k] + t * d[k];
        return;
    }
    const double t = -dot(o, d) / dot(d, d);
    double nearest[3];
    for (int k = 0; k < 3; k++)
        nearest[k] = o[k] + t * d[k];
    const double length = std::sqrt(dot(nearest, nearest));
    for (int k = 0; k < 3; k++)
        out[k] = length > 0.0 ? nearest[k] / length * radius : 0.0;
}

// The terrain under pixel (x, y) becomes the grabbed point; off the terrain, the sphere's own
// surface or, on a patch, the point at the depth of its centre.
void grab(int x, int y) {
    PanDrag& drag = viewer.panDrag;
    drag.lastX = x;
    drag.lastY = y;
    double o[3];
    double d[3];
    pixelRay(currentView(x, y), o, d);
    double col = 0.0;
    double row = 0.0;
    double depth = 0.0;
    if (!castTerrainRay(o, d, &col, &row, &depth)) {
        if (onSphere()) {
            sphereUnderRay(o, d, BODY_RADIUS, drag.grab);
            return;
        }
        depth = -viewer.zoom;
    }
    for (int k = 0; k < 3; k++)
        drag.grab[k] = o[k] + depth * d[k];
    drag.depth = depth;
}

// A patch slides so that the grabbed point is drawn at pixel (x, y): its depth stays, so the
// pan follows from the point's place in the eye's frame directly.
void slideTo(int x, int y) {
    const PanDrag& drag = viewer.panDrag;
    const float* m = viewer.objectTrackball.matrix;
    const double* g = drag.grab;
    const double eyeX = m[0] * g[0] + m[4] * g[1] + m[8] * g[2];
    const double eyeY = m[1] * g[0] + m[5] * g[1] + m[9] * g[2];
    const double ndcX = 2.0 * (x + 0.5) / viewer.trackballWidth - 1.0;
    const double ndcY = 1.0 - 2.0 * (y + 0.5) / viewer.trackballHeight;
    viewer.panX = static_cast<float>(ndcX * drag.depth * viewer.frustumHalfWidth - eyeX);
    viewer.panY = static_cast<float>(ndcY * drag.depth * viewer.frustumHalfHeight - eyeY);
}

// A sphere turns about its centre by the rotation that takes the grabbed point to where the
// pointer's ray meets the sphere through it: the body's rotation gains that turn on the body's
// side, so the grabbed point itself lands there.
void turnTo(int x, int y) {
    const double* g = viewer.panDrag.grab;
    double o[3];
    double d[3];
    pixelRay(currentView(x, y), o, d);
    double q[3];
    sphereUnderRay(o, d, std::sqrt(dot(g, g)), q);
    double axis[3];
    cross(g, q, axis);
    const double sine = std::sqrt(dot(axis, axis));
    if (sine == 0.0) return;
    const double degrees = std::atan2(sine, dot(g, q)) * DEGREES_PER_RADIAN;
    float turn[16];
    rotationMatrix(static_cast<float>(degrees), static_cast<float>(axis[0]),
                   static_cast<float>(axis[1]), static_cast<float>(axis[2]), turn);
    float* body = viewer.objectTrackball.matrix;
    multiplyMatrices(body, turn, body);
}

void follow(int x, int y) {
    viewer.panDrag.lastX = x;
    viewer.panDrag.lastY = y;
    if (onSphere()) {
        turnTo(x, y);
    } else {
        slideTo(x, y);
        // The pointer readout and the next frame see the new pan at once.
        loadTerrainProjection();
    }
}

void stopTurning() {
    viewer.objectTrackball.spin = 0.0f;
    viewer.placeLabel[0] = '\0';
}

}  // namespace

void beginPan(int x, int y) {
    stopTurning();
    grab(x, y);
    viewer.panDrag.dragging = true;
    buildStripIndices(viewer.targetResolution);
}

void movePan(int x, int y) {
    if (!viewer.panDrag.dragging) return;
    follow(x, y);
}

void endPan() {
    if (!viewer.panDrag.dragging) return;
    viewer.panDrag.dragging = false;
    restoreResolution();
}

void panStep(int dx, int dy) {
    const int x = viewer.trackballWidth / 2;
    const int y = viewer.trackballHeight / 2;
    if (x == 0 || y == 0) return;
    stopTurning();
    grab(x, y);
    follow(x - dx * viewer.trackballWidth / PAN_KEY_SHARE,
           y - dy * viewer.trackballHeight / PAN_KEY_SHARE);
    viewer.lodCountdown = LOD_FRAMES;
}
