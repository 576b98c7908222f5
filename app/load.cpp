#include "app/load.h"

#include <cstdio>
#include <cstring>

#include "app/startup.h"
#include "base/console.h"
#include "base/platform.h"
#include "base/viewer_state.h"
#include "colour/scales.h"
#include "data/cull_table.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/heights.h"
#include "data/settings.h"
#include "mesh/normals.h"
#include "mesh/relief.h"
#include "mesh/strips.h"
#include "render/gl_state.h"
#include "render/trackball.h"
#include "render/view_bounds.h"

void setLoadStartValues() {
    viewer.zoom = START_ZOOM;
    viewer.panX = 0.0f;
    viewer.panY = 0.0f;
    viewer.panDrag = PanDrag{};
    viewer.framesCounted = 0.0;
    viewer.trianglesDrawn = 0;
    viewer.lightingOn = true;
    viewer.specularOn = false;
    viewer.colourScale = 3;
    viewer.hudMode = 2;
    viewer.contoursOn = false;
    viewer.flyFrames = 0;
    viewer.contourInterval = 400;
    viewer.wholeGlobe = false;
}

const BodyPreset BODY_PRESETS[BODY_PRESET_COUNT] = {
    {"Earth", 4.0f, 0, 2, -1},
    {"Mars", 2.0f, 0, 1, -1},
    {"Venus", 2.0f, 0, 2, 1},
    {"Lunar", 2.0f, 1, 3, 1},
};

void applyBodyPreset() {
    for (const BodyPreset& preset : BODY_PRESETS) {
        if (strcmp(viewer.bodyName, preset.name) != 0) continue;
        viewer.normalFactor = preset.normalFactor;
        viewer.directionalLight = preset.directionalLight;
        viewer.resolution = preset.resolution;
        if (preset.colourScale >= 0) viewer.colourScale = preset.colourScale;
    }
}

void printDatasetDetails() {
    printf("\nDATASET DETAILS");
    printf("\nMesh Size          %d x %d", viewer.gridCols, viewer.gridRows);
    printf("\nArea (N S E W)     %d %d %d %d", viewer.areaNorth, viewer.areaSouth, viewer.areaEast,
           viewer.areaWest);
    printf("\nTopology(m)        %d -> %d", static_cast<int>(viewer.heightMin),
           static_cast<int>(viewer.heightMax));
    if (viewer.descriptionExtras) {
        printf("\nExact (N S E W)    %.6f %.6f %.6f %.6f  Radius %.1f km", viewer.exactNorth,
               viewer.exactSouth, viewer.exactEast, viewer.exactWest, viewer.bodyRadiusKm);
    }
    printf("\n\n");
}

void buildTerrain() {
    printDatasetDetails();
    printf("CALCULATING\n");
    fflush(stdout);
    settleHeights();
    applyNormalFactor();
    colourByHeight();
}

namespace {

// What a reload keeps: the state before it.
const ViewerState* keptChoices = nullptr;

// One field of `viewer` as it was before the reload; an array field whole.
template <typename T>
void keepField(T ViewerState::*field) {
    viewer.*field = keptChoices->*field;
}
template <typename T, size_t N>
void keepField(T (ViewerState::*field)[N]) {
    memcpy(viewer.*field, keptChoices->*field, sizeof(T) * N);
}
template <typename... Fields>
void keepFields(Fields... fields) {
    (keepField(fields), ...);
}

// The user's own choices, applied after the loader's start values and the preset, before
// anything is built from them.
void applyKeptChoices() {
    if (keptChoices == nullptr) return;
    using V = ViewerState;
    keepFields(&V::hudMode, &V::drawMode, &V::primitive, &V::lightingOn, &V::specularOn,
               &V::directionalLight, &V::autoResolution, &V::targetResolution, &V::resolution,
               &V::normalFactor, &V::contoursOn, &V::contourInterval);
    // The texture map belongs to the dataset it came with.
    const int scale = keptChoices->colourScale;
    if (scale >= 0 && scale <= 8) viewer.colourScale = scale;
    // The rates run on from frame counts the loader's start values would put back to zero.
    keepField(&V::framesCounted);
}

}  // namespace

void loadTerrain(const char* heightPath, bool withCullTable) {
    readDescription();
    setLoadStartValues();
    viewer.wholeGlobe = isWholeGlobe();
    applyBodyPreset();
    applyKeptChoices();
    buildColourRamp(RAMP_STEPS);
    if (withCullTable && viewer.wholeGlobe && viewer.gridRows == MAX_GRID &&
        viewer.gridCols == MAX_GRID) {
        // The table was made from the launch file's relief; for a relief changed later the
        // strip walk trims the faces turned away from the eye by the view instead, since strips
        // the new relief lifts past the limb could otherwise be left out.
        if (loadCullTable()) viewer.cullExaggeration = viewer.exaggeration;
    }
    forgetRunBounds();
    buildStripIndices(viewer.resolution);
    buildPoleCaps();

    printf("Loading %s ", heightPath);
    fflush(stdout);
    FILE* file = openRegularFile(heightPath, "rb");
    if (file == nullptr) fatalError("\n<ERROR> Cannot open file - Press any key");
    if (viewer.heightExt[0] == 'B') {
        readBmpHeights(file);
    } else {
        readRawHeights(file);
    }
    endProgress();
    fclose(file);
    buildTerrain();
}

void readDataset(const char* heightPath) {
    printf("%s - Written by Holvenn\n", WINDOW_TITLE);
    printf("===============================\n");
    printf("\nLOADING");
    readSettings(colourScales[8].colour);
    loadTerrain(heightPath, true);
    printKeyList();
}

void loadDataset(const char* heightPath) {
    readDataset(heightPath);
    applyDatasetGlState();
}

void reloadTerrain() {
    static ViewerState kept;
    kept = viewer;
    keptChoices = &kept;
    viewer = ViewerState{};
    setStartValues();
    using V = ViewerState;
    // Start-up's part, as the caller set it for the new dataset, and file mode's files and
    // levels, which the caller keeps.
    keepFields(&V::exeDir, &V::datasetName, &V::dataDir, &V::launchLow, &V::launchMid,
               &V::launchHigh, &V::seaLevel, &V::exaggeration, &V::gridCols, &V::gridRows,
               &V::sphereFlag, &V::heightExt, &V::screenshotDir, &V::makeShotFolder,
               &V::settingsPath, &V::descriptionPath, &V::heightPath, &V::texturePath, &V::cullPath,
               &V::exportPath, &V::modelSizeMm, &V::bodyName, &V::terrainKeys, &V::files,
               &V::fileCount, &V::fileIndex, &V::levels, &V::levelCount);
    // The settings file's, read once at start-up; the window and the renderer's state of it,
    // which the dataset does not touch.
    keepFields(&V::backgroundColour, &V::turnFrames, &V::framesWord, &V::quietFrames, &V::drawWhole,
               &V::framesRunning, &V::frustumHalfWidth, &V::frustumHalfHeight, &V::windowedWidth,
               &V::windowedHeight, &V::trackballWidth, &V::trackballHeight, &V::fullScreen,
               &V::savedWindowX, &V::savedWindowY, &V::lightPosition, &V::mouseX, &V::mouseY,
               &V::pointerInWindow, &V::helpShown);
    // The rates run on, and so do a screenshot sequence and the numbers of the files written.
    keepFields(&V::framesAtUpdate, &V::lastUpdateSeconds, &V::fpsText, &V::tpsText, &V::recording,
               &V::shotNumber, &V::listFile, &V::shotTour, &V::profileNumber, &V::modelNumber);

    printf("\nLOADING");
    loadTerrain(viewer.heightPath, true);
    keptChoices = nullptr;
    // The light keeps its turn; the body starts from the start view.
    initRotation();
    memcpy(viewer.lightTrackball.matrix, kept.lightTrackball.matrix,
           sizeof viewer.lightTrackball.matrix);
    fflush(stdout);
}
