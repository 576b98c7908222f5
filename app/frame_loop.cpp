#include "app/frame_loop.h"

#include <GL/freeglut.h>

#include "app/viewer_state.h"
#include "render/cull.h"
#include "render/frame.h"
#include "render/trackball.h"
#include "ui/hud.h"
#include "ui/screenshots.h"
#include "ui/terrain_tools.h"

void displayFrame() {
    stepLodCountdown();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    applyLightRotation();
    applyObjectRotation();
    stepFlyTo();
    chooseCullSlice();
    drawCulledStrips();
    glPopMatrix();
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
    glutPostRedisplay();
}
