#include "app/frame_loop.h"

#include <GL/freeglut.h>

#include <cstring>

#include "base/platform.h"
#include "base/viewer_state.h"
#include "render/cull.h"
#include "render/frame.h"
#include "ui/hud.h"
#include "ui/keys.h"
#include "ui/mouse.h"
#include "ui/screenshots.h"
#include "ui/terrain_tools.h"

bool framesMove() {
    return viewer.lodCountdown != -1 || viewer.flyFrames > 0 || viewer.recording ||
           viewer.objectTrackball.spin != 0.0f || viewer.lightTrackball.spin != 0.0f;
}

void displayFrame() {
    // A quiet viewer's frame after a rest: the rest was no slow frame.
    if (viewer.quietFrames && !viewer.framesRunning && viewer.framesCounted > 0.0)
        restartRates(wholeSeconds());
    float drawnProjection[16];
    readProjection(drawnProjection);
    stepLodCountdown();
    clearFrame();
    // A jump turns the view after this frame is drawn: the next frame shows it.
    const bool jumped = viewer.flyFrames > 0;
    drawTerrain();
    if (viewer.hudMode > 0) drawHud();
    drawTerrainOverlay();
    loadTerrainProjection();
    // The finished picture, read while its buffer is still ours: after the swap its contents
    // are the driver's to keep or drop.
    if (viewer.recording) screenshotStep();
    glutSwapBuffers();
    // Once the picture is out: a first frame, or the first after a change of relief or step,
    // is drawn without waiting for the bounds that trim the next.
    buildCullBounds();
    // A zoom or a reset of the view takes effect on the projection only from the next frame.
    float projection[16];
    readProjection(projection);
    const bool projectionChanged = memcmp(projection, drawnProjection, sizeof projection) != 0;
    viewer.framesRunning = !viewer.quietFrames || jumped || projectionChanged || framesMove();
    if (viewer.framesRunning) glutPostRedisplay();
}

void keyThenFrame(unsigned char key, int x, int y) {
    onKey(key, x, y);
    glutPostRedisplay();
}

namespace {

// GLUT tells the modifiers only inside the key and button callbacks.
bool shiftHeld() {
    return (glutGetModifiers() & GLUT_ACTIVE_SHIFT) != 0;
}

}  // namespace

void specialKeyThenFrame(int key, int x, int y) {
    if (shiftHeld()) {
        onShiftSpecialKey(key, x, y);
    } else {
        onSpecialKey(key, x, y);
    }
    glutPostRedisplay();
}

void mouseThenFrame(int button, int state, int x, int y) {
    if (shiftHeld()) {
        onShiftMouse(button, state, x, y);
    } else {
        onMouse(button, state, x, y);
    }
    glutPostRedisplay();
}

void wheelThenFrame(int wheel, int direction, int x, int y) {
    onWheel(wheel, direction, x, y);
    glutPostRedisplay();
}

void motionThenFrame(int x, int y) {
    onMotion(x, y);
    glutPostRedisplay();
}

void passiveMotionThenFrame(int x, int y) {
    onPassiveMotion(x, y);
    if (viewer.hudMode > 0) glutPostRedisplay();
}

void entryThenFrame(int state) {
    onEntry(state);
    if (viewer.hudMode > 0) glutPostRedisplay();
}

void reshapeThenFrame(int width, int height) {
    onReshape(width, height);
    glutPostRedisplay();
}
