#include "ui/mouse.h"

#include <GL/freeglut.h>

#include "base/viewer_state.h"
#include "render/trackball.h"
#include "ui/markers.h"

// A position the window system gave for an event in the window: the readout's from now on.
static void pointerAt(int x, int y) {
    viewer.mouseX = x;
    viewer.mouseY = y;
    viewer.pointerInWindow = true;
}

void onMouse(int button, int state, int x, int y) {
    viewer.flyFrames = 0;
    if (button == GLUT_LEFT_BUTTON) {
        if (state == GLUT_DOWN) beginObjectDrag(x, y, glutGet(GLUT_ELAPSED_TIME));
        if (state == GLUT_UP) endObjectDrag(glutGet(GLUT_ELAPSED_TIME));
    } else if (button == GLUT_RIGHT_BUTTON) {
        if (state == GLUT_DOWN) beginLightDrag(x, y, glutGet(GLUT_ELAPSED_TIME));
        if (state == GLUT_UP) endLightDrag(glutGet(GLUT_ELAPSED_TIME));
    } else if (button == GLUT_MIDDLE_BUTTON && state == GLUT_DOWN) {
        // A BMP height image holds encoded levels, not measured heights: nothing to measure.
        if (viewer.heightExt[0] == 'B') return;
        endObjectDrag(glutGet(GLUT_ELAPSED_TIME));
        endLightDrag(glutGet(GLUT_ELAPSED_TIME));
        pointerAt(x, y);
        pickMarker();
    }
}

void onMotion(int x, int y) {
    pointerAt(x, y);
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
