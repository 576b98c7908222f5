#include "app/load.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "app/console.h"
#include "app/platform.h"
#include "app/startup.h"
#include "app/viewer_state.h"
#include "colour/scales.h"
#include "data/cull_table.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/heights.h"
#include "data/loader.h"
#include "data/settings.h"
#include "mesh/normals.h"
#include "mesh/strips.h"
#include "render/trackball.h"

void buildTerrain() {
    printDatasetDetails();
    printf("CALCULATING\n");
    fflush(stdout);
    settleHeights();
    applyNormalFactor();
    colourByHeight();
}

namespace {

// What a reload keeps of the user's own choices: applied after the loader's start values and
// the preset, before anything is built from them.
const ViewerState* keptChoices = nullptr;

void applyKeptChoices() {
    if (keptChoices == nullptr) return;
    const ViewerState& k = *keptChoices;
    viewer.hudMode = k.hudMode;
    viewer.drawMode = k.drawMode;
    viewer.primitive = k.primitive;
    viewer.lightingOn = k.lightingOn;
    viewer.specularOn = k.specularOn;
    viewer.directionalLight = k.directionalLight;
    viewer.autoResolution = k.autoResolution;
    viewer.targetResolution = k.targetResolution;
    viewer.resolution = k.resolution;
    viewer.normalFactor = k.normalFactor;
    viewer.contoursOn = k.contoursOn;
    viewer.contourInterval = k.contourInterval;
    // The texture map belongs to the dataset it came with.
    if (k.colourScale >= 0 && k.colourScale <= 8) viewer.colourScale = k.colourScale;
    // The rates run on from frame counts the loader's start values would put back to zero.
    viewer.framesCounted = k.framesCounted;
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
        loadCullTable();
        // The table was made from the launch file's relief; a relief changed later is drawn
        // whole, since strips it lifts past the limb could otherwise be left out.
        viewer.cullExaggeration = viewer.exaggeration;
    }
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

void loadDataset(const char* heightPath) {
    printf("%s - Written by Holvenn\n", WINDOW_TITLE);
    printf("===============================\n");
    printf("\nLOADING");
    readSettings(colourScales[8].colour);
    // Specular light stays off until the S key; the load itself draws nothing.
    static const float specularOff[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specularOff);
    loadTerrain(heightPath, true);
    printKeyList();
}

void reloadTerrain() {
    static ViewerState kept;
    kept = viewer;
    viewer = ViewerState{};
    setStartValues();
    // Start-up's part, as the caller set it for the new dataset.
    memcpy(viewer.exeDir, kept.exeDir, sizeof viewer.exeDir);
    memcpy(viewer.datasetName, kept.datasetName, sizeof viewer.datasetName);
    memcpy(viewer.dataDir, kept.dataDir, sizeof viewer.dataDir);
    viewer.launchLow = kept.launchLow;
    viewer.launchMid = kept.launchMid;
    viewer.launchHigh = kept.launchHigh;
    viewer.seaLevel = kept.seaLevel;
    viewer.exaggeration = kept.exaggeration;
    viewer.gridCols = kept.gridCols;
    viewer.gridRows = kept.gridRows;
    viewer.sphereFlag = kept.sphereFlag;
    memcpy(viewer.heightExt, kept.heightExt, sizeof viewer.heightExt);
    memcpy(viewer.screenshotDir, kept.screenshotDir, sizeof viewer.screenshotDir);
    viewer.makeShotFolder = kept.makeShotFolder;
    memcpy(viewer.settingsPath, kept.settingsPath, sizeof viewer.settingsPath);
    memcpy(viewer.descriptionPath, kept.descriptionPath, sizeof viewer.descriptionPath);
    memcpy(viewer.heightPath, kept.heightPath, sizeof viewer.heightPath);
    memcpy(viewer.texturePath, kept.texturePath, sizeof viewer.texturePath);
    memcpy(viewer.cullPath, kept.cullPath, sizeof viewer.cullPath);
    memcpy(viewer.exportPath, kept.exportPath, sizeof viewer.exportPath);
    viewer.modelSizeMm = kept.modelSizeMm;
    viewer.bodyName = kept.bodyName;
    viewer.terrainKeys = kept.terrainKeys;
    // File mode's files and levels, which the caller keeps.
    memcpy(viewer.files, kept.files, sizeof viewer.files);
    viewer.fileCount = kept.fileCount;
    viewer.fileIndex = kept.fileIndex;
    memcpy(viewer.levels, kept.levels, sizeof viewer.levels);
    viewer.levelCount = kept.levelCount;
    // The settings file's, read once at start-up.
    memcpy(viewer.backgroundColour, kept.backgroundColour, sizeof viewer.backgroundColour);
    viewer.turnFrames = kept.turnFrames;
    // The window and the renderer's state of it, which the dataset does not touch.
    viewer.frustumHalfWidth = kept.frustumHalfWidth;
    viewer.frustumHalfHeight = kept.frustumHalfHeight;
    viewer.windowedWidth = kept.windowedWidth;
    viewer.windowedHeight = kept.windowedHeight;
    viewer.trackballWidth = kept.trackballWidth;
    viewer.trackballHeight = kept.trackballHeight;
    viewer.fullScreen = kept.fullScreen;
    viewer.savedWindowX = kept.savedWindowX;
    viewer.savedWindowY = kept.savedWindowY;
    memcpy(viewer.lightPosition, kept.lightPosition, sizeof viewer.lightPosition);
    memcpy(viewer.lightTrackball.matrix, kept.lightTrackball.matrix,
           sizeof viewer.lightTrackball.matrix);
    viewer.mouseX = kept.mouseX;
    viewer.mouseY = kept.mouseY;
    viewer.pointerInWindow = kept.pointerInWindow;
    viewer.helpShown = kept.helpShown;
    // The rates run on, and so do a screenshot sequence and the numbers of the files written.
    viewer.framesCounted = kept.framesCounted;
    viewer.framesAtUpdate = kept.framesAtUpdate;
    viewer.lastUpdateSeconds = kept.lastUpdateSeconds;
    memcpy(viewer.fpsText, kept.fpsText, sizeof viewer.fpsText);
    memcpy(viewer.tpsText, kept.tpsText, sizeof viewer.tpsText);
    viewer.recording = kept.recording;
    viewer.shotNumber = kept.shotNumber;
    viewer.listFile = kept.listFile;
    viewer.shotTour = kept.shotTour;
    viewer.profileNumber = kept.profileNumber;
    viewer.modelNumber = kept.modelNumber;

    printf("\nLOADING");
    keptChoices = &kept;
    loadTerrain(viewer.heightPath, true);
    keptChoices = nullptr;
    initRotation();
    memcpy(viewer.lightTrackball.matrix, kept.lightTrackball.matrix,
           sizeof viewer.lightTrackball.matrix);
    fflush(stdout);
}
