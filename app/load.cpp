#include "app/load.h"

#include <GL/gl.h>

#include <cstdio>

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
#include "render/view_bounds.h"

void buildTerrain() {
    printDatasetDetails();
    printf("CALCULATING\n");
    fflush(stdout);
    settleHeights();
    applyNormalFactor();
    colourByHeight();
}

void loadTerrain(const char* heightPath, bool withCullTable) {
    readDescription();
    setLoadStartValues();
    viewer.wholeGlobe = isWholeGlobe();
    applyBodyPreset();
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

void applyDatasetGlState() {
    glClearColor(viewer.backgroundColour[0], viewer.backgroundColour[1], viewer.backgroundColour[2],
                 0.0f);
    // Specular light stays off until the S key.
    static const float specularOff[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specularOff);
}

void loadDataset(const char* heightPath) {
    readDataset(heightPath);
    applyDatasetGlState();
}
