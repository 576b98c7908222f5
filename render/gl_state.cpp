/*
 * Sets the fixed-function state the drawing relies on and suspends part of it for flat overlays.
 * initGlState switches on lighting, depth test and culling; endFlatDrawing turns the last two back
 * on unconditionally, so flat sections must not be nested. The grid arrays are bound once and read
 * at draw time.
 */
#include "render/gl_state.h"

#include <GL/gl.h>

#include "base/viewer_state.h"
#include "data/grid.h"
#include "data/scene.h"
#include "render/lighting.h"
#include "render/trackball.h"

void initGlState() {
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_DEPTH_TEST);
    glCullFace(GL_FRONT);
    glEnable(GL_CULL_FACE);
    viewer.lightPosition[0] = 0.0f;
    viewer.lightPosition[1] = 0.0f;
    viewer.lightPosition[2] = LIGHT_DISTANCE;
    viewer.lightPosition[3] = 0.0f;
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    initRotation();
    glLightfv(GL_LIGHT0, GL_POSITION, viewer.lightPosition);
    static const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    static const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // Both ambient terms are black, so a face turned from the light stays dark; the vertex colours
    // act as the material through GL_COLOR_MATERIAL.
    glLightfv(GL_LIGHT0, GL_AMBIENT, black);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    // Outside OpenGL's 0..128: rejected, so the default exponent 0 stays in force.
    static const float shininess[1] = {150.0f};
    glMaterialfv(GL_FRONT, GL_SHININESS, shininess);
    glShadeModel(GL_SMOOTH);
}

void bindGridArrays() {
    // OpenGL keeps only the addresses; the normals' stride of sizeof(HeightCell) steps over
    // whatever follows the three shorts at the start of each cell.
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glNormalPointer(GL_SHORT, sizeof(HeightCell), cells);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
}

void applyDatasetGlState() {
    glClearColor(viewer.backgroundColour[0], viewer.backgroundColour[1], viewer.backgroundColour[2],
                 0.0f);
    // Specular light stays off until the S key.
    setSpecular(false);
}

bool beginFlatDrawing() {
    const bool lit = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    return lit;
}

void endFlatDrawing(bool lit) {
    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    if (lit) glEnable(GL_LIGHTING);
}

void readFramePixels(int width, int height, uint8_t* rows) {
    // A width of 5 takes 15 bytes and is padded to 16, so rows needs 16 bytes for each line of
    // height.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows);
}
