#include "ui/mouse.h"

#include <GL/freeglut.h>

#include "base/viewer_state.h"
#include "render/trackball.h"
#include "ui/keys.h"
#include "ui/markers.h"
#include "ui/pan.h"

namespace {

// GLUT numbers the wheel's turns as the buttons past the middle and right ones.
constexpr int WHEEL_UP_BUTTON = 3;
constexpr int WHEEL_DOWN_BUTTON = 4;

// A position the window system gave for an event in the window: the readout's from now on.
void pointerAt(int x, int y) {
    viewer.mouseX = x;
    viewer.mouseY = y;
    viewer.pointerInWindow = true;
}

}  // namespace

void onMouse(int button, int state, int x, int y) {
    viewer.flyFrames = 0;
    if (button == GLUT_LEFT_BUTTON) {
        if (state == GLUT_DOWN) beginObjectDrag(x, y, glutGet(GLUT_ELAPSED_TIME));
        if (state == GLUT_UP) {
            endPan();
            endObjectDrag(glutGet(GLUT_ELAPSED_TIME));
        }
    } else if (button == GLUT_RIGHT_BUTTON) {
        if (state == GLUT_DOWN) beginLightDrag(x, y, glutGet(GLUT_ELAPSED_TIME));
        if (state == GLUT_UP) endLightDrag(glutGet(GLUT_ELAPSED_TIME));
    } else if (button == GLUT_MIDDLE_BUTTON && state == GLUT_DOWN) {
        // A BMP height image holds encoded levels, not measured heights: nothing to measure.
        if (viewer.heightExt[0] == 'B') return;
        endObjectDrag(glutGet(GLUT_ELAPSED_TIME));
        endLightDrag(glutGet(GLUT_ELAPSED_TIME));
        endPan();
        pointerAt(x, y);
        pickMarker();
    } else if ((button == WHEEL_UP_BUTTON || button == WHEEL_DOWN_BUTTON) && state == GLUT_DOWN) {
        // A turn of the wheel comes as a press and a release: one step for the pair.
        zoomStep(button == WHEEL_UP_BUTTON);
    }
}

void onShiftMouse(int button, int state, int x, int y) {
    if (button != GLUT_LEFT_BUTTON || state != GLUT_DOWN) {
        onMouse(button, state, x, y);
        return;
    }
    viewer.flyFrames = 0;
    pointerAt(x, y);
    beginPan(x, y);
}

void onWheel(int, int direction, int, int) {
    viewer.flyFrames = 0;
    if (direction != 0) zoomStep(direction > 0);
}

void onMotion(int x, int y) {
    pointerAt(x, y);
    if (viewer.panDrag.dragging) movePan(x, y);
    if (viewer.objectTrackball.dragging) {
        dragTrackball(viewer.objectTrackball, x, y, glutGet(GLUT_ELAPSED_TIME));
    }
    if (viewer.lightTrackball.dragging) {
        dragTrackball(viewer.lightTrackball, x, y, glutGet(GLUT_ELAPSED_TIME));
    }
}

void onPassiveMotion(int x, int y) {
    pointerAt(x, y);
}

void onEntry(int state) {
    // Entering gives no position: the last one known may lie anywhere, so only the next
    // motion brings the readout back.
    if (state == GLUT_LEFT) viewer.pointerInWindow = false;
}
