#include "render/lighting.h"

#include <GL/gl.h>

#include "base/viewer_state.h"

void enableLighting() {
    glEnable(GL_LIGHTING);
    glEnableClientState(GL_NORMAL_ARRAY);
}

void disableLighting() {
    glDisable(GL_LIGHTING);
    glDisableClientState(GL_NORMAL_ARRAY);
}

void loadLightPosition() {
    viewer.lightPosition[0] = 0.0f;
    viewer.lightPosition[1] = 0.0f;
    viewer.lightPosition[2] = 100.0f;
    viewer.lightPosition[3] = viewer.directionalLight == 1 ? 0.8f : 0.0f;
    glLightfv(GL_LIGHT0, GL_POSITION, viewer.lightPosition);
}
