#include "ui/mouse.h"

#include <GL/freeglut.h>

#include "app/viewer_state.h"
#include "render/trackball.h"
#include "ui/markers.h"

void onMouse(int button, int state, int x, int y) {
    viewer.flyFrames = 0;
    if (button == GLUT_LEFT_BUTTON) {
        if (state == GLUT_DOWN) beginObjectDrag(x, y, glutGet(GLUT_ELAPSED_TIME));
        if (state == GLUT_UP) endObjectDrag(glutGet(GLUT_ELAPSED_TIME));
    } else if (button == GLUT_RIGHT_BUTTON) {
        if (state == GLUT_DOWN) beginLightDrag(x, y, glutGet(GLUT_ELAPSED_TIME));
        if (state == GLUT_UP) endLightDrag(glutGet(GLUT_ELAPSED_TIME));
    } else if (button == GLUT_MIDDLE_BUTTON && state == GLUT_DOWN) {
        // A BMP height image has no picking colours worth reading back.
        if (viewer.heightExt[0] == 'B') return;
        endObjectDrag(glutGet(GLUT_ELAPSED_TIME));
        endLightDrag(glutGet(GLUT_ELAPSED_TIME));
        viewer.mouseX = x;
        viewer.mouseY = y;
        pickMarker();
    }
}

void onMotion(int x, int y) {
    viewer.mouseX = x;
    viewer.mouseY = y;
    viewer.pointerInWindow = true;
    if (viewer.objectTrackball.dragging) {
        dragTrackball(viewer.objectTrackball, x, y, glutGet(GLUT_ELAPSED_TIME));
    }
    if (viewer.lightTrackball.dragging) {
        dragTrackball(viewer.lightTrackball, x, y, glutGet(GLUT_ELAPSED_TIME));
    }
}

void onPassiveMotion(int x, int y) {
    viewer.mouseX = x;
    viewer.mouseY = y;
    viewer.pointerInWindow = true;
}

void onEntry(int state) {
    viewer.pointerInWindow = state == GLUT_ENTERED;
}
