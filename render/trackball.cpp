/*
 * Turns pointer drags into rotations, and rotations back into longitude and latitude. A drag
 * leaves a spin in degrees and an axis in a Trackball; each applyLightRotation or
 * applyObjectRotation call folds that spin once into the ball's accumulated column-major matrix
 * and hands the result to OpenGL. The angles are read back from the model-view matrix, so it must
 * hold nothing but rotation. Drags and spins also decide which mesh resolution is built.
 */
#include "render/trackball.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstring>

#include "base/viewer_state.h"
#include "mesh/geo.h"
#include "mesh/strips.h"

namespace {

const float IDENTITY[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

void beginDrag(Trackball& ball, int x, int y, int time) {
    viewer.placeLabel[0] = '\0';
    ball.lastTime = time;
    ball.dragging = true;
    mapToSphere(x, y, viewer.trackballWidth, viewer.trackballHeight, ball.lastPoint);
    buildStripIndices(viewer.targetResolution);
}

void endDrag(Trackball& ball, int time) {
    ball.dragging = false;
    // A release in the same tick as the last motion throws the body: it keeps its spin.
    if (time != ball.lastTime) ball.spin = 0.0f;
    restoreResolution();
}

}  // namespace

void rotationMatrix(float angle, float x, float y, float z, float out[16]) {
    // The identity fills the fourth row and column, and is the whole result for a zero axis.
    memcpy(out, IDENTITY, sizeof IDENTITY);
    const float length = sqrtf(x * x + y * y + z * z);
    if (length == 0.0f) return;
    x /= length;
    y /= length;
    z /= length;
    const double radians = angle * PI / 180.0;
    const float s = static_cast<float>(sin(radians));
    const float c = static_cast<float>(cos(radians));
    const float oneC = 1.0f - c;
    out[0] = x * x * oneC + c;
    out[1] = y * x * oneC + z * s;
    out[2] = x * z * oneC - y * s;
    out[4] = x * y * oneC - z * s;
    out[5] = y * y * oneC + c;
    out[6] = y * z * oneC + x * s;
    out[8] = x * z * oneC + y * s;
    out[9] = y * z * oneC - x * s;
    out[10] = z * z * oneC + c;
}

void multiplyMatrices(const float a[16], const float b[16], float out[16]) {
    // A separate product lets out be one of the inputs, as foldSpin needs.
    float product[16];
    for (int col = 0; col < 4; col++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            for (int k = 0; k < 4; k++)
                sum += a[k * 4 + row] * b[col * 4 + k];
            product[col * 4 + row] = sum;
        }
    }
    memcpy(out, product, sizeof product);
}

void foldSpin(float matrix[16], float spin, const float axis[3]) {
    if (spin == 0.0f) return;
    if (axis[0] == 0.0f && axis[1] == 0.0f && axis[2] == 0.0f) return;
    float rotation[16];
    rotationMatrix(spin, axis[0], axis[1], axis[2], rotation);
    // The new rotation goes on the left, so it turns about the viewer's axes and not the body's
    // own.
    multiplyMatrices(rotation, matrix, matrix);
}

void viewAnglesFromMatrix(const float m[16], float* lng, float* lat) {
    float y = m[6];
    // Rounding can push the entry just past 1, where acos gives NaN.
    if (y > 1.0f) y = 1.0f;
    if (y < -1.0f) y = -1.0f;
    const float a = static_cast<float>(acos(y));
    *lat = static_cast<float>(a * INV_PI * 180.0 - 90.0);
    const float b = static_cast<float>(m[2] / sin(a));
    // Near a pole sin(a) goes to 0, so the quotient can leave the range of acos or be NaN; fixed
    // longitudes stand in.
    if (b > 1.0f) {
        *lng = 90.0f;
    } else if (b < -1.0f || std::isnan(b)) {
        *lng = 270.0f;
    } else {
        const float d = static_cast<float>(acos(b) * INV_PI * 180.0);
        float result = m[10] > 0.0f ? 90.0f - d : d + 90.0f;
        if (result < 0.0f) result += 360.0f;
        *lng = result;
    }
}

void mapToSphere(int x, int y, int width, int height, float out[3]) {
    // Before the first reshape there is no window size to map with: the centre stands in.
    if (width <= 0 || height <= 0) {
        out[0] = 0.0f;
        out[1] = 0.0f;
        out[2] = 1.0f;
        return;
    }
    const float sx = static_cast<float>(2 * x - width) / static_cast<float>(width);
    const float sy = static_cast<float>(height - 2 * y) / static_cast<float>(height);
    float r = sqrtf(sx * sx + sy * sy);
    if (r > 1.0f) r = 1.0f;
    // Falls from 1 at the centre to about 0 at the edge, so the length below is never 0; in an 800
    // x 600 window (600, 300) maps to about (0.58, 0, 0.82).
    const float sz = static_cast<float>(cos(1.570796325 * r));
    const float length = sqrtf(sx * sx + sy * sy + sz * sz);
    out[0] = sx / length;
    out[1] = sy / length;
    out[2] = sz / length;
}

void dragTrackball(Trackball& ball, int x, int y, int time) {
    float p[3];
    mapToSphere(x, y, viewer.trackballWidth, viewer.trackballHeight, p);
    const float* q = ball.lastPoint;
    const float dx = p[0] - q[0];
    const float dy = p[1] - q[1];
    const float dz = p[2] - q[2];
    // The spin grows with the chord between the two points: 0.1 gives 2 degrees a frame.
    ball.spin = 20.0f * sqrtf(dx * dx + dy * dy + dz * dz);
    // The cross product of the old and new point, so the surface follows the pointer; its length
    // does not matter, as rotationMatrix normalises it.
    ball.axis[0] = q[1] * p[2] - q[2] * p[1];
    ball.axis[1] = q[2] * p[0] - q[0] * p[2];
    ball.axis[2] = q[0] * p[1] - q[1] * p[0];
    memcpy(ball.lastPoint, p, sizeof p);
    ball.lastTime = time;
}

void initRotation() {
    viewer.objectTrackball.spin = 0.0f;
    viewer.lightTrackball.spin = 0.0f;
    memcpy(viewer.objectTrackball.matrix, IDENTITY, sizeof IDENTITY);
    memcpy(viewer.lightTrackball.matrix, IDENTITY, sizeof IDENTITY);
    // The axis a view jump leaves, so a screenshot turn right after start-up turns the body.
    viewer.objectTrackball.axis[0] = 1.0f;
    viewer.objectTrackball.axis[1] = 0.0f;
    viewer.objectTrackball.axis[2] = 0.0f;
}

void beginObjectDrag(int x, int y, int time) {
    beginDrag(viewer.objectTrackball, x, y, time);
}

void endObjectDrag(int time) {
    endDrag(viewer.objectTrackball, time);
}

void beginLightDrag(int x, int y, int time) {
    beginDrag(viewer.lightTrackball, x, y, time);
}

void endLightDrag(int time) {
    endDrag(viewer.lightTrackball, time);
}

void restoreResolution() {
    // The end of a drag and the end of the countdown both come here, so neither brings the resting
    // mesh back while the other is still pending.
    if (viewer.lightTrackball.spin == 0.0f && viewer.objectTrackball.spin == 0.0f &&
        viewer.lodCountdown == -1 && viewer.drawMode == 0) {
        buildStripIndices(viewer.resolution);
    }
}

void applyLightRotation() {
    Trackball& ball = viewer.lightTrackball;
    foldSpin(ball.matrix, ball.spin, ball.axis);
    // The light is placed by its own rotation alone, so it stays put while the body turns.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(ball.matrix);
    glLightfv(GL_LIGHT0, GL_POSITION, viewer.lightPosition);
    glPopMatrix();
}

void applyObjectRotation() {
    Trackball& ball = viewer.objectTrackball;
    foldSpin(ball.matrix, ball.spin, ball.axis);
    glMatrixMode(GL_MODELVIEW);
    glMultMatrixf(ball.matrix);
    updateViewAngles();
}

void updateViewAngles() {
    float m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    viewAnglesFromMatrix(m, &viewer.viewLng, &viewer.viewLat);
}

void setView(float lng, float lat) {
    Trackball& body = viewer.objectTrackball;
    memcpy(body.matrix, IDENTITY, sizeof IDENTITY);
    const float yAxis[3] = {0.0f, 1.0f, 0.0f};
    const float xAxis[3] = {1.0f, 0.0f, 0.0f};
    // Longitude goes in before latitude because each fold lands on the left; viewAnglesFromMatrix
    // relies on this order.
    foldSpin(body.matrix, -lng, yAxis);
    foldSpin(body.matrix, -lat, xAxis);
    body.spin = 0.0f;
    memcpy(body.axis, xAxis, sizeof xAxis);
    memcpy(viewer.lightTrackball.matrix, IDENTITY, sizeof IDENTITY);
    viewer.lightTrackball.spin = 0.0f;
}

void setTurnStep(float frames) {
    // That many applyObjectRotation calls make one full turn about the axis left in the ball: 36
    // frames give 10 degrees each.
    viewer.objectTrackball.spin = 360.0f / frames;
    viewer.lightTrackball.spin = 0.0f;
}
