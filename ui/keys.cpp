#include "ui/keys.h"

#include <GL/freeglut.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/console.h"
#include "base/platform.h"
#include "base/viewer_state.h"
#include "colour/contours.h"
#include "colour/scales.h"
#include "data/loader.h"
#include "mesh/normals.h"
#include "mesh/strips.h"
#include "render/frame.h"
#include "render/lighting.h"
#include "render/trackball.h"
#include "ui/exaggeration.h"
#include "ui/model_export.h"
#include "ui/pan.h"
#include "ui/screenshots.h"
#include "ui/terrain_tools.h"

namespace {

// One function-key target. A pole keeps the current view longitude; no label means no entry.
struct Landmark {
    float lng;
    float lat;
    const char* label;
    bool pole;
};

struct LandmarkTable {
    const char* body;
    Landmark rows[12];
};

const LandmarkTable landmarkTables[] = {
    {"Earth",
     {{180.0f, -51.5f, "London", false},
      {106.0f, -40.8f, "New York", false},
      {319.6f, -36.0f, "Tokyo", false},
      {217.0f, -56.0f, "Moscow", false},
      {331.0f, 33.8f, "Sydney", false},
      {257.0f, -29.0f, "Delhi", false},
      {198.0f, 34.0f, "Cape Town", false},
      {214.5f, -32.1f, "Tel Aviv", false},
      {122.0f, 35.0f, "Buenos Aires", false},
      {56.5f, -49.5f, "Vancouver", false},
      {0.0f, -90.0f, "North Pole", true},
      {0.0f, 90.0f, "South Pole", true}}},
    {"Mars",
     {{147.0f, 44.0f, "Mars 2 (USSR) 1971", false},
      {202.0f, 45.0f, "Mars 3 (USSR) 1971", false},
      {335.0f, 24.0f, "Mars 6 (USSR) 1976", false},
      {312.5f, -24.0f, "Viking 1 (USA) 1975", false},
      {134.0f, -48.0f, "Viking 2 (USA) 1975", false},
      {326.45f, -19.33f, "Pathfinder (USA) 1997", false},
      {165.0f, 76.6f, "Mars Polar Lander (USA) 1999", false},
      {226.5f, -18.0f, "Olympus Mons", false},
      {350.55f, -40.9f, "The Face(Cydonia)", false},
      {68.0f, 41.0f, "Hellas Impact Basin", false},
      {0.0f, -90.0f, "North Pole", true},
      {0.0f, 90.0f, "South Pole", true}}},
    {"Venus",
     {{191.24f, -62.35f, "Lowest Point", false},
      {0.62f, -64.67f, "Heighest Point", false},
      {},
      {},
      {},
      {},
      {},
      {},
      {},
      {},
      {0.0f, -90.0f, "North Pole", true},
      {0.0f, 90.0f, "South Pole", true}}},
};

const LandmarkTable* landmarksOf(const char* body) {
    for (const LandmarkTable& table : landmarkTables) {
        if (strcmp(body, table.body) == 0) return &table;
    }
    return nullptr;
}

void changeContourInterval(bool finer) {
    if (finer) {
        if (viewer.contourInterval <= 50) return;
        viewer.contourInterval /= 2;
    } else {
        if (viewer.contourInterval >= 1000) return;
        viewer.contourInterval *= 2;
    }
    recolour();
}

void selectColourScale(int scale) {
    viewer.colourScale = scale;
    buildColourRamp(RAMP_STEPS);
    colourByHeight();
}

void toggleAutoResolution() {
    viewer.autoResolution = !viewer.autoResolution;
    viewer.resolution = 1;
    if (viewer.autoResolution) {
        viewer.targetResolution = 3;
        buildStripIndices(3);
        restoreResolution();
    } else {
        viewer.targetResolution = 1;
        buildStripIndices(1);
    }
}

void toggleDirectionalLight() {
    if (!viewer.lightingOn) return;
    viewer.directionalLight = viewer.directionalLight == 1 ? 0 : 1;
    loadLightPosition();
}

void toggleFullScreen() {
    viewer.fullScreen = 1 - viewer.fullScreen;
    if (viewer.fullScreen == 1) {
        viewer.savedWindowX = glutGet(GLUT_WINDOW_X);
        viewer.savedWindowY = glutGet(GLUT_WINDOW_Y);
        glutFullScreen();
        return;
    }
    glutPositionWindow(viewer.savedWindowX, viewer.savedWindowY);
    glutReshapeWindow(viewer.windowedWidth, viewer.windowedHeight);
    setWindowedFrustum(viewer.windowedWidth, viewer.windowedHeight);
    loadTerrainProjection();
}

void toggleLighting() {
    viewer.lightingOn = !viewer.lightingOn;
    if (viewer.lightingOn) {
        enableLighting();
    } else {
        disableLighting();
    }
}

void advanceDrawMode() {
    viewer.drawMode = (viewer.drawMode + 1) % 3;
    if (viewer.drawMode == 0) {
        viewer.primitive = GL_QUAD_STRIP;
        restoreResolution();
        return;
    }
    viewer.primitive = viewer.drawMode == 1 ? GL_LINE_STRIP : GL_POINTS;
    buildStripIndices(viewer.targetResolution);
}

void toggleSpecular() {
    static const float off[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    static const float on[4] = {0.7f, 0.7f, 0.7f, 0.7f};
    viewer.specularOn = !viewer.specularOn;
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, viewer.specularOn ? on : off);
}

void changeNormalFactor(bool stronger) {
    if (stronger) {
        if (viewer.normalFactor >= 64.0f) return;
        viewer.normalFactor *= 2.0f;
        printf("Increasing Lighting Normals to X%.1f\n", viewer.normalFactor);
    } else {
        if (viewer.normalFactor <= 1.0f) return;
        viewer.normalFactor /= 2.0f;
        printf("Decreasing Lighting Normals to X%d\n", static_cast<int>(viewer.normalFactor));
    }
    fflush(stdout);
    applyNormalFactor();
}

// The relief drawn and the relief lit both follow the new factor; colours, markers and the
// view stay.
void stepExaggeration(bool stronger) {
    const int factor = stronger ? nextExaggeration(viewer.exaggeration)
                                : previousExaggeration(viewer.exaggeration);
    if (factor == viewer.exaggeration) return;
    viewer.exaggeration = factor;
    printf("Vertical Exaggeration X%d\n", factor);
    fflush(stdout);
    // After the load heightMax holds the height range.
    viewer.verticalScale = verticalScaleFor(viewer.heightMax);
    applyNormalFactor();
}

// The view the dataset opened with; the modes, colours, markers and relief stay as they are.
void resetView() {
    viewer.zoom = START_ZOOM;
    viewer.panX = 0.0f;
    viewer.panY = 0.0f;
    viewer.panDrag.dragging = false;
    viewer.lodCountdown = -1;
    viewer.flyFrames = 0;
    viewer.placeLabel[0] = '\0';
    initRotation();
    restoreResolution();
}

void flyToLandmark(int key) {
    if (!viewer.wholeGlobe) return;
    const LandmarkTable* table = landmarksOf(viewer.bodyName);
    if (table == nullptr) return;
    const Landmark& mark = table->rows[key - GLUT_KEY_F1];
    if (mark.label == nullptr) return;
    viewer.flyLng = mark.pole ? viewer.viewLng : mark.lng;
    viewer.flyLat = mark.lat;
    viewer.flyFrames = FLY_STEPS;
    viewer.flyName = mark.label;
}

// The keys that reload the terrain do nothing without the functions the wiring hands them.
void lookCloser() {
    if (viewer.terrainKeys.closer != nullptr) viewer.terrainKeys.closer();
}

void lookBack() {
    if (viewer.terrainKeys.back != nullptr) viewer.terrainKeys.back();
}

void showNextFile() {
    if (viewer.terrainKeys.nextFile != nullptr) viewer.terrainKeys.nextFile();
}

void showPreviousFile() {
    if (viewer.terrainKeys.previousFile != nullptr) viewer.terrainKeys.previousFile();
}

void stepResolution(bool finer) {
    if (viewer.autoResolution) return;
    if (finer) {
        if (viewer.resolution <= 1) return;
        viewer.resolution--;
    } else {
        if (viewer.resolution >= 3) return;
        viewer.resolution++;
    }
    viewer.targetResolution = viewer.resolution;
    buildStripIndices(viewer.resolution);
}

// Shift + an arrow key looks further that way; false for any other key.
bool panKey(int key) {
    switch (key) {
        case GLUT_KEY_UP:
            panStep(0, -1);
            return true;
        case GLUT_KEY_DOWN:
            panStep(0, 1);
            return true;
        case GLUT_KEY_RIGHT:
            panStep(1, 0);
            return true;
        case GLUT_KEY_LEFT:
            panStep(-1, 0);
            return true;
        default:
            return false;
    }
}

}  // namespace

void zoomStep(bool nearer) {
    if (nearer) {
        viewer.zoom += ZOOM_STEP;
    } else {
        if (viewer.zoom <= FARTHEST_ZOOM) return;
        viewer.zoom -= ZOOM_STEP;
    }
    viewer.lodCountdown = LOD_FRAMES;
}

void onKey(unsigned char key, int, int) {
    if (key >= '1' && key <= '9') {
        selectColourScale(key - '1');
        return;
    }
    switch (toupper(key)) {
        case 27:
        case 'Q':
            endProcess(0);
        case ',':
        case '<':
            changeContourInterval(true);
            break;
        case '.':
        case '>':
            changeContourInterval(false);
            break;
        case '0':
            if (strcmp(viewer.bodyName, "Mars") == 0) loadTextureMap(viewer.texturePath);
            break;
        case 'A':
            toggleAutoResolution();
            break;
        case 'C':
            viewer.contoursOn = !viewer.contoursOn;
            recolour();
            break;
        case 'D':
            toggleDirectionalLight();
            break;
        case 'E':
            saveModels();
            break;
        case 'F':
            toggleFullScreen();
            break;
        case 'H':
            viewer.hudMode++;
            if (viewer.hudMode > 2) viewer.hudMode = 0;
            break;
        case 'K':
            printKeyList();
            break;
        case 'L':
            toggleLighting();
            break;
        case 'M':
            advanceDrawMode();
            break;
        case 'S':
            toggleSpecular();
            break;
        case 'X':
            toggleRecording();
            break;
        case 'P':
            saveProfile();
            break;
        case 'R':
            resetView();
            break;
        case '+':
        case '=':
            stepExaggeration(true);
            break;
        case '-':
            stepExaggeration(false);
            break;
        case '?':
            viewer.helpShown = !viewer.helpShown;
            break;
        case '\r':
            lookCloser();
            break;
        case '\b':
            lookBack();
            break;
        case '[':
            changeNormalFactor(false);
            break;
        case ']':
            changeNormalFactor(true);
            break;
        default:
            break;
    }
}

void onShiftSpecialKey(int key, int x, int y) {
    if (!panKey(key)) onSpecialKey(key, x, y);
}

void onSpecialKey(int key, int, int) {
    if (key >= GLUT_KEY_F1 && key <= GLUT_KEY_F12) {
        flyToLandmark(key);
        return;
    }
    switch (key) {
        case GLUT_KEY_UP:
            zoomStep(true);
            break;
        case GLUT_KEY_DOWN:
            zoomStep(false);
            break;
        case GLUT_KEY_RIGHT:
            stepResolution(true);
            break;
        case GLUT_KEY_LEFT:
            stepResolution(false);
            break;
        case GLUT_KEY_PAGE_DOWN:
            showNextFile();
            break;
        case GLUT_KEY_PAGE_UP:
            showPreviousFile();
            break;
        default:
            break;
    }
}
