/*
 * Wraps the OpenGL lighting switches and stores the light position in viewer, from where the light
 * rotation sends it again.
 */
#include "render/lighting.h"

#include <GL/gl.h>

#include "base/viewer_state.h"
#include "data/scene.h"

void enableLighting() {
    glEnable(GL_LIGHTING);
    glEnableClientState(GL_NORMAL_ARRAY);
}

void disableLighting() {
    glDisable(GL_LIGHTING);
    glDisableClientState(GL_NORMAL_ARRAY);
}

void setSpecular(bool on) {
    static const float off[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    static const float level[4] = {SPECULAR_LEVEL, SPECULAR_LEVEL, SPECULAR_LEVEL, SPECULAR_LEVEL};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, on ? level : off);
}

void loadLightPosition() {
    viewer.lightPosition[0] = 0.0f;
    viewer.lightPosition[1] = 0.0f;
    viewer.lightPosition[2] = LIGHT_DISTANCE;
    // A w of 0 makes OpenGL take the vector as a direction; with 0.8 it is a point at
    // LIGHT_DISTANCE / 0.8.
    viewer.lightPosition[3] = viewer.directionalLight == 1 ? 0.8f : 0.0f;
    glLightfv(GL_LIGHT0, GL_POSITION, viewer.lightPosition);
}
