#include "ui/markers.h"

#include <GL/freeglut.h>

#include <cstdio>

#include "app/viewer_state.h"
#include "colour/scales.h"
#include "data/grid.h"
#include "render/cull.h"
#include "render/lighting.h"
#include "render/trackball.h"

void buildPickColours() {
    // Point number s is drawn as s + 1, so the counters start one past black.
    uint8_t red = 1;
    uint8_t green = 0;
    uint8_t blue = 0;
    for (int c = 0; c < viewer.gridCols; c++) {
        for (int r = 0; r < viewer.gridRows; r++) {
            Colour& pick = pickColours[cellIndex(c, r)];
            pick.r = red;
            pick.g = green;
            pick.b = blue;
            if (++red != 0) continue;
            if (++green != 0) continue;
            blue++;
        }
    }
}

bool decodePick(uint8_t red, uint8_t green, uint8_t blue, int* col, int* row) {
    const int value = red + 256 * green + 65536 * blue;
    if (value == 0) return false;
    const int number = value - 1;
    const int c = number / viewer.gridRows;
    const int r = number % viewer.gridRows;
    if (c > viewer.gridCols - 2 || c < 1 || r > viewer.gridRows - 2 || r < 1) return false;
    *col = c;
    *row = r;
    return true;
}

static void blacken(int col, int row) {
    Colour& colour = colours[cellIndex(col, row)];
    colour.r = 0;
    colour.g = 0;
    colour.b = 0;
}

void placeMarker(int col, int row) {
    const int k = viewer.markerCount;
    viewer.markerCol[k] = col;
    viewer.markerRow[k] = row;
    viewer.markerCount = static_cast<int8_t>(k + 1);
    blacken(col, row);
    blacken(col - 1, row);
    blacken(col + 1, row);
    blacken(col, row - 1);
    blacken(col, row + 1);
}

void clearMarkers() {
    viewer.markerCount = 0;
    recolour();
}

// Draws the visible strips in their pick colours into the back buffer, which is never shown,
// and returns the colour of the pixel under the pointer.
static void readPickPixel(uint8_t rgb[3]) {
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, pickColours);
    // Black behind the terrain reads as "no point", whatever the background colour is.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(viewer.backgroundColour[0], viewer.backgroundColour[1], viewer.backgroundColour[2],
                 0.0f);
    // Flat shading gives each quad the exact colour of one of its corners, never a blend.
    glShadeModel(GL_FLAT);
    disableLighting();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    applyLightRotation();
    applyObjectRotation();
    drawCulledStrips();
    glPopMatrix();

    const int height = glutGet(GLUT_WINDOW_HEIGHT);
    GLint readBuffer = GL_BACK;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(GL_BACK);
    glReadPixels(viewer.mouseX, height - 1 - viewer.mouseY, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    glReadBuffer(static_cast<GLenum>(readBuffer));

    glShadeModel(GL_SMOOTH);
    if (viewer.drawMode == 0 && viewer.lightingOn) enableLighting();
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
}

void pickMarker() {
    if (glutGet(GLUT_WINDOW_BUFFER_SIZE) < 24) {
        printf("\nYour desktop color depth must be set to at least 24 bits for this function");
        fflush(stdout);
        return;
    }
    if (viewer.markerCount == 2) {
        clearMarkers();
        return;
    }
    uint8_t rgb[3] = {0, 0, 0};
    readPickPixel(rgb);
    int col = 0;
    int row = 0;
    if (decodePick(rgb[0], rgb[1], rgb[2], &col, &row)) placeMarker(col, row);
}
