/*
 * Turns key presses into changes of the shared viewer state, through one table that ties key codes
 * to small functions. The GLUT callbacks at the end hand the code to dispatch, which scans the
 * table and calls the matching row's function. That function checks its limits, changes viewer
 * fields and, where drawn data depends on them, calls the builder that refreshes it. Nothing is
 * drawn here, so a field has to be set before the builder that relies on it is called. A landmark
 * jump is only recorded as a target and a frame count.
 */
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
#include "mesh/normals.h"
#include "mesh/relief.h"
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
    // Degrees. The Earth rows count from 180 at Greenwich, growing eastwards: New York at 74 west
    // is stored as 180 - 74 = 106.
    float lng;
    // Degrees with north negative: London is -51.5, the North Pole -90 and Sydney +33.8. A new row
    // entered with the usual sign would land in the other hemisphere.
    float lat;
    const char* label;
    bool pole;
};

struct LandmarkTable {
    const char* body;
    // One row for each of F1 to F12, found by position, so moving a row moves its place to another
    // key.
    Landmark rows[12];
};

// An empty {} row zero-initialises its label to nullptr. It holds the place of an unassigned key,
// so that the poles stay on F11 and F12 for each body.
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

// The name must match exactly, case included. A body without a table gives nullptr, which the
// caller has to test; otherwise the pointer leads into the constant table and nobody frees it.
const LandmarkTable* landmarksOf(const char* body) {
    for (const LandmarkTable& table : landmarkTables) {
        if (strcmp(body, table.body) == 0) return &table;
    }
    return nullptr;
}

// Doubles or halves the interval. The limit is tested before the step: 100 halves to 50 and the
// next press does nothing, while 600 would still double to 1200. At a limit the early return also
// skips the recolouring.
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
    // buildColourRamp is handed only the number of steps, so the choice has to be in viewer before
    // the call. The terrain is coloured last, once the new ramp exists.
    viewer.colourScale = scale;
    buildColourRamp(RAMP_STEPS);
    colourByHeight();
}

// Resolution 1 is the finest mesh and 3 the coarsest. Both directions set the resolution back to
// 1, so after switching the automatic mode off the arrow keys start from the finest mesh, whatever
// was chosen before.
void toggleAutoResolution() {
    viewer.autoResolution = !viewer.autoResolution;
    viewer.resolution = 1;
    if (viewer.autoResolution) {
        // The coarse strips are built first and restoreResolution runs after them, with the
        // automatic flag and the target already set.
        viewer.targetResolution = 3;
        buildStripIndices(3);
        restoreResolution();
    } else {
        viewer.targetResolution = 1;
        buildStripIndices(1);
    }
}

void toggleDirectionalLight() {
    // With lighting off the key is ignored and the flag keeps its value, so the light does not
    // change unseen.
    if (!viewer.lightingOn) return;
    viewer.directionalLight = viewer.directionalLight == 1 ? 0 : 1;
    loadLightPosition();
}

// The flag is a number, 0 or 1, so 1 minus it flips it.
void toggleFullScreen() {
    viewer.fullScreen = 1 - viewer.fullScreen;
    if (viewer.fullScreen == 1) {
        // The position is read before glutFullScreen, since afterwards GLUT would report that of
        // the full-screen window. The size is not saved here: the way back takes windowedWidth and
        // windowedHeight as they stand in viewer.
        viewer.savedWindowX = glutGet(GLUT_WINDOW_X);
        viewer.savedWindowY = glutGet(GLUT_WINDOW_Y);
        glutFullScreen();
        return;
    }
    glutPositionWindow(viewer.savedWindowX, viewer.savedWindowY);
    glutReshapeWindow(viewer.windowedWidth, viewer.windowedHeight);
    // The frustum follows the windowed size, and the projection is loaded after it so that it is
    // not left with the full-screen shape.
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

// Steps through 0 solid, 1 lines, 2 points and back to 0, as (2 + 1) % 3 = 0. Lines and points
// rebuild the strips at the target resolution; solid goes through restoreResolution instead.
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
    viewer.specularOn = !viewer.specularOn;
    setSpecular(viewer.specularOn);
}

// Doubles or halves the factor within 1 to 64. From 1 the steps are 2, 4, 8, 16, 32 and 64; powers
// of two are exact in a float, so going up and down again returns to the same value.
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
    // Without the flush the message could sit in the buffer when the output goes to a pipe or a
    // file.
    fflush(stdout);
    applyNormalFactor();
}

// The relief drawn and the relief lit both follow the new factor; colours, markers and the
// view stay.
void stepExaggeration(bool stronger) {
    const int factor = stronger ? nextExaggeration(viewer.exaggeration)
                                : previousExaggeration(viewer.exaggeration);
    // An unchanged factor means there is no further step that way, so nothing is printed or
    // rebuilt.
    if (factor == viewer.exaggeration) return;
    // Stored before the scale is worked out, because verticalScaleFor is passed the height range
    // but not the factor.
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
    // Drops the countdown that zoomStep starts, and the next line drops a landmark jump still
    // waiting, so that neither acts on the view after the reset.
    viewer.lodCountdown = -1;
    viewer.flyFrames = 0;
    viewer.placeLabel[0] = '\0';
    initRotation();
    restoreResolution();
}

// Sets the target of a jump. On Earth F3 picks rows[2], Tokyo, giving 319.6 and -36. The index is
// not checked here: it relies on the key table passing only F1 to F12, whose GLUT codes are
// consecutive.
void flyToLandmark(int key) {
    if (!viewer.wholeGlobe) return;
    const LandmarkTable* table = landmarksOf(viewer.bodyName);
    if (table == nullptr) return;
    const Landmark& mark = table->rows[key - GLUT_KEY_F1];
    if (mark.label == nullptr) return;
    // All meridians meet at a pole, so any longitude reaches it; keeping the current one avoids a
    // needless turn of the globe.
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

// Finer means a smaller number: 3, then 2, then 1. Ignored while the automatic mode is on, which
// keeps its own target.
void stepResolution(bool finer) {
    if (viewer.autoResolution) return;
    if (finer) {
        if (viewer.resolution <= 1) return;
        viewer.resolution--;
    } else {
        if (viewer.resolution >= 3) return;
        viewer.resolution++;
    }
    // The target follows the manual choice, since advanceDrawMode rebuilds the strips from it and
    // would otherwise switch to another resolution.
    viewer.targetResolution = viewer.resolution;
    buildStripIndices(viewer.resolution);
}

// The unnamed int is the key code, unused here; taking it lets the function stand in the key table
// without a lambda.
void quit(int) {
    endProcess(0);
}

void toggleContours(int) {
    viewer.contoursOn = !viewer.contoursOn;
    recolour();
}

// Runs through 0, 1, 2 and back to 0.
void cycleHudMode(int) {
    viewer.hudMode++;
    if (viewer.hudMode > 2) viewer.hudMode = 0;
}

void toggleHelp(int) {
    viewer.helpShown = !viewer.helpShown;
}

void showTextureMap(int) {
    // On any other body the key does nothing.
    if (strcmp(viewer.bodyName, "Mars") == 0) loadTextureMap(viewer.texturePath);
}

}  // namespace

// Only the way out has a limit here: -296 steps to -300, and the next press returns early without
// restarting the countdown. Going nearer is not limited in this function.
void zoomStep(bool nearer) {
    if (nearer) {
        viewer.zoom += ZOOM_STEP;
    } else {
        if (viewer.zoom <= FARTHEST_ZOOM) return;
        viewer.zoom -= ZOOM_STEP;
    }
    viewer.lodCountdown = LOD_FRAMES;
}

// The overlay's order; a row without help text shares the entry of the row before.
const KeyBinding KEY_TABLE[] = {
    {KeyKind::mouse, 0, 0, "Left drag", nullptr, "Left drag - Rotate Object"},
    {KeyKind::mouse, 0, 0, "Right drag", nullptr, "Right drag - Rotate Light Source"},
    {KeyKind::mouse, 0, 0, "Middle click", nullptr, "Middle button - Add Distance Marker"},
    {KeyKind::special, GLUT_KEY_UP, GLUT_KEY_UP, "Up", [](int) { zoomStep(true); },
     "Up / Down, Wheel - Zoom In / Out"},
    {KeyKind::special, GLUT_KEY_DOWN, GLUT_KEY_DOWN, "Down", [](int) { zoomStep(false); }, nullptr},
    {KeyKind::mouse, 0, 0, "wheel", nullptr, nullptr},
    {KeyKind::mouse, 0, 0, "Shift + left drag", nullptr, "Shift + Left drag / Arrows - Pan"},
    {KeyKind::shiftSpecial, GLUT_KEY_UP, GLUT_KEY_UP, "Shift + Up", [](int) { panStep(0, -1); },
     nullptr},
    {KeyKind::shiftSpecial, GLUT_KEY_DOWN, GLUT_KEY_DOWN, "Shift + Down",
     [](int) { panStep(0, 1); }, nullptr},
    {KeyKind::shiftSpecial, GLUT_KEY_RIGHT, GLUT_KEY_RIGHT, "Shift + Right",
     [](int) { panStep(1, 0); }, nullptr},
    {KeyKind::shiftSpecial, GLUT_KEY_LEFT, GLUT_KEY_LEFT, "Shift + Left",
     [](int) { panStep(-1, 0); }, nullptr},
    {KeyKind::special, GLUT_KEY_RIGHT, GLUT_KEY_RIGHT, "Right", [](int) { stepResolution(true); },
     "Right / Left - Incr. / Decr. Res. (Auto Off)"},
    {KeyKind::special, GLUT_KEY_LEFT, GLUT_KEY_LEFT, "Left", [](int) { stepResolution(false); },
     nullptr},
    {KeyKind::character, 'A', 'A', "A", [](int) { toggleAutoResolution(); },
     "A - Automatic Res. On/Off"},
    {KeyKind::character, 'M', 'M', "M", [](int) { advanceDrawMode(); },
     "M - Change Mode (Solid/Mesh/Point)"},
    {KeyKind::character, 'L', 'L', "L", [](int) { toggleLighting(); }, "L - Lighting On/Off"},
    {KeyKind::character, 'S', 'S', "S", [](int) { toggleSpecular(); },
     "S - Specular Lighting On/Off"},
    {KeyKind::character, '[', '[', "[", [](int) { changeNormalFactor(false); },
     "[ / ] - Decrease / Increase Light Normals"},
    {KeyKind::character, ']', ']', "]", [](int) { changeNormalFactor(true); }, nullptr},
    {KeyKind::character, 'H', 'H', "H", cycleHudMode, "H - Change HUD Mode"},
    {KeyKind::character, 'D', 'D', "D", [](int) { toggleDirectionalLight(); },
     "D - Directional Light On/Off"},
    {KeyKind::character, 'C', 'C', "C", toggleContours, "C - Contour lines On/Off"},
    {KeyKind::character, '<', '<', "<", [](int) { changeContourInterval(true); },
     "< / > - Decrease / Increase Contour Interval"},
    {KeyKind::character, ',', ',', ",", [](int) { changeContourInterval(true); }, nullptr},
    {KeyKind::character, '>', '>', ">", [](int) { changeContourInterval(false); }, nullptr},
    {KeyKind::character, '.', '.', ".", [](int) { changeContourInterval(false); }, nullptr},
    {KeyKind::character, 'X', 'X', "X", [](int) { toggleRecording(); }, "X - Take Screenshot"},
    {KeyKind::character, 'K', 'K', "K", [](int) { printKeyList(); }, "K - Display List of Keys"},
    {KeyKind::character, 'F', 'F', "F", [](int) { toggleFullScreen(); },
     "F - FullScreen mode On/Off"},
    {KeyKind::character, '0', '0', "0", showTextureMap, "0 - Texture Map"},
    {KeyKind::character, '1', '9', "1 to 9", [](int key) { selectColourScale(key - '1'); },
     "1-9 - Change Colour Scale"},
    {KeyKind::special, GLUT_KEY_F1, GLUT_KEY_F12, "F1 to F12", flyToLandmark,
     "F1->F12 - Various Locations (Globe only)"},
    {KeyKind::character, '+', '+', "+", [](int) { stepExaggeration(true); },
     "+ or = / - - Increase / Decrease Exaggeration"},
    {KeyKind::character, '=', '=', "=", [](int) { stepExaggeration(true); }, nullptr},
    {KeyKind::character, '-', '-', "-", [](int) { stepExaggeration(false); }, nullptr},
    {KeyKind::character, 'R', 'R', "R", [](int) { resetView(); }, "R - Reset View"},
    {KeyKind::character, 'P', 'P', "P", [](int) { saveProfile(); },
     "P - Save Profile as CSV and PNG"},
    {KeyKind::character, 'E', 'E', "E", [](int) { saveModels(); },
     "E - Save Model as STL and glTF"},
    {KeyKind::character, '\r', '\r', "Enter", [](int) { lookCloser(); },
     "Enter / Backspace - Look Closer / Back (File)"},
    {KeyKind::character, '\b', '\b', "Backspace", [](int) { lookBack(); }, nullptr},
    {KeyKind::special, GLUT_KEY_PAGE_DOWN, GLUT_KEY_PAGE_DOWN, "Page Down",
     [](int) { showNextFile(); }, "PgDn / PgUp - Next / Previous File"},
    {KeyKind::special, GLUT_KEY_PAGE_UP, GLUT_KEY_PAGE_UP, "Page Up",
     [](int) { showPreviousFile(); }, nullptr},
    {KeyKind::mouse, 0, 0, "Pointer", nullptr, "Pointer - Position and Height"},
    {KeyKind::character, '?', '?', "?", toggleHelp, "? - Help On/Off"},
    {KeyKind::character, 27, 27, "Esc", quit, "Esc / Q - Quit"},
    {KeyKind::character, 'Q', 'Q', "Q", quit, nullptr},
};
// Counted here because the header declares the array without its length, so sizeof cannot be used
// on it elsewhere. The extern declarations there also give both constants external linkage.
const int KEY_TABLE_SIZE = sizeof KEY_TABLE / sizeof KEY_TABLE[0];

// Runs the first binding of that kind whose codes hold code; a key without one does nothing.
// True when one ran.
static bool dispatch(KeyKind kind, int code) {
    for (const KeyBinding& binding : KEY_TABLE) {
        // The kind has to match too, as GLUT's special codes overlap the character codes:
        // GLUT_KEY_UP is 101, which is also 'e'. Mouse rows have no function to run, so this must
        // not be called with KeyKind::mouse.
        if (binding.kind == kind && code >= binding.first && code <= binding.last) {
            // A range row needs the code itself: '3' reaches selectColourScale as '3' - '1' = 2.
            binding.run(code);
            return true;
        }
    }
    return false;
}

void onKey(unsigned char key, int, int) {
    // Folding to upper case makes 'a' and 'A' one command and leaves digits and punctuation alone,
    // so a row entered with a lower-case letter would never run. The unsigned char keeps the
    // argument in the range toupper accepts.
    dispatch(KeyKind::character, toupper(key));
}

void onSpecialKey(int key, int, int) {
    dispatch(KeyKind::special, key);
}

void onShiftSpecialKey(int key, int, int) {
    // The second lookup runs only when the first found no row: Shift + Up pans without also
    // zooming, while Shift + F1 still jumps to its landmark.
    if (!dispatch(KeyKind::shiftSpecial, key)) dispatch(KeyKind::special, key);
}
