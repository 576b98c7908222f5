#include "render/lighting.h"

#include <GL/gl.h>

void enableLighting() {
    glEnable(GL_LIGHTING);
    glEnableClientState(GL_NORMAL_ARRAY);
}

void disableLighting() {
    glDisable(GL_LIGHTING);
    glDisableClientState(GL_NORMAL_ARRAY);
}
