/*
 * Turns the shared viewer state into a projection and the terrain drawn under it. A window size
 * becomes frustum extents, which loadTerrainProjection puts on the projection matrix together with
 * pan and zoom. drawTerrain then applies the rotations, advances a jump, picks the cull slice and
 * draws; the order matters because the slice depends on the angles the body's rotation leaves in
 * viewer.
 */
#include "render/frame.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstring>

#include "base/viewer_state.h"
#include "data/scene.h"
#include "mesh/strips.h"
#include "render/cull.h"
#include "render/trackball.h"

namespace {

// Truncates a bucket position to a table index; a view angle outside its range (or not a
// number) never indexes outside the table.
int bucketIndex(double position) {
    // Written as a negated comparison so that NaN lands here too; the cast below is reached only
    // by values that fit an int.
    if (!(position >= 0.0)) return 0;
    if (position >= CULL_BUCKETS - 1) return CULL_BUCKETS - 1;
    return static_cast<int>(position);
}

}  // namespace

void stepLodCountdown() {
    if (viewer.lodCountdown > 0) {
        if (viewer.lodCountdown == LOD_FRAMES) buildStripIndices(viewer.targetResolution);
        viewer.lodCountdown--;
    } else if (viewer.lodCountdown == 0) {
        // Set to -1 first, because restoreResolution rebuilds only when no countdown is pending.
        viewer.lodCountdown = -1;
        restoreResolution();
    }
}

void startCoarse() {
    viewer.lodCountdown = LOD_FRAMES;
}

void stepFlyTo() {
    if (viewer.flyFrames <= 0) return;
    viewer.flyFrames--;
    const int n = viewer.flyFrames;
    updateViewAngles();
    // The fraction applies to the distance still left, not to the original one: with 30 calls to
    // go half of it is kept, and at 0 the view is exactly the target.
    const float f = static_cast<float>(n) * 0.016666668f;
    const float lat = viewer.flyLat + (viewer.viewLat - viewer.flyLat) * f;
    const float lng = viewer.flyLng + (viewer.viewLng - viewer.flyLng) * f;
    // setView changes the stored body matrix, not the one in OpenGL, so the angles read next are
    // still those of the picture being drawn; the step shows in the next frame.
    setView(lng, lat);
    updateViewAngles();
    if (fabsf(lat - viewer.flyLat) < 0.1f && fabsf(lng - viewer.flyLng) < 0.1f) {
        setView(viewer.flyLng, viewer.flyLat);
        updateViewAngles();
        viewer.flyFrames = 0;
    }
    if (viewer.flyName != nullptr) {
        strncpy(viewer.placeLabel, viewer.flyName, sizeof viewer.placeLabel - 1);
        viewer.placeLabel[sizeof viewer.placeLabel - 1] = '\0';
    }
}

void chooseCullSlice() {
    if (viewer.zoom > -110.0f) {
        viewer.cullBand = 2;
    } else if (viewer.zoom > -140.0f) {
        viewer.cullBand = 1;
    } else {
        viewer.cullBand = 0;
    }
    // Buckets are 18 degrees of longitude and 9 of latitude wide, centred on multiples of those:
    // latitude 0 gives position 10.5, the middle of bucket 10.
    viewer.cullLngBucket = bucketIndex((viewer.viewLng + 9.0f) * 0.055555556f);
    viewer.cullLatBucket = bucketIndex((viewer.viewLat + 94.5) * (1.0 / 9.0));
}

void applyWindowSize(int width, int height) {
    if (!viewer.fullScreen) {
        viewer.windowedWidth = width;
        viewer.windowedHeight = height;
    }
    // The longer side gets FRUSTUM_HALF: 1000 x 500 gives half extents 0.245 and 0.1225.
    if (height < width) {
        viewer.frustumHalfWidth = FRUSTUM_HALF;
        viewer.frustumHalfHeight =
            FRUSTUM_HALF / (static_cast<float>(width) / static_cast<float>(height));
    } else if (width < height) {
        viewer.frustumHalfHeight = FRUSTUM_HALF;
        viewer.frustumHalfWidth =
            FRUSTUM_HALF / (static_cast<float>(height) / static_cast<float>(width));
    } else {
        viewer.frustumHalfWidth = FRUSTUM_HALF;
        viewer.frustumHalfHeight = FRUSTUM_HALF;
    }
    viewer.trackballWidth = width;
    viewer.trackballHeight = height;
}

void loadTerrainProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-viewer.frustumHalfWidth, viewer.frustumHalfWidth, -viewer.frustumHalfHeight,
              viewer.frustumHalfHeight, NEAR_PLANE, FAR_PLANE);
    // The camera distance and a patch's pan sit on the projection so the model-view matrix
    // stays a pure rotation that the view angles are read back from.
    glTranslatef(viewer.panX, viewer.panY, viewer.zoom);
    glMatrixMode(GL_MODELVIEW);
}

void loadHudProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The HUD keeps the square frustum the window starts with, whatever the window's shape.
    glFrustum(-FRUSTUM_HALF, FRUSTUM_HALF, -FRUSTUM_HALF, FRUSTUM_HALF, NEAR_PLANE, FAR_PLANE);
    glTranslatef(0.0f, 0.0f, -HUD_DEPTH);
    glMatrixMode(GL_MODELVIEW);
}

void readProjection(float matrix[16]) {
    glGetFloatv(GL_PROJECTION_MATRIX, matrix);
}

void clearFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void drawTerrain() {
    glPushMatrix();
    applyLightRotation();
    applyObjectRotation();
    stepFlyTo();
    chooseCullSlice();
    drawCulledStrips();
    glPopMatrix();
}

void onReshape(int width, int height) {
    applyWindowSize(width, height);
    glViewport(0, 0, width, height);
    // Needs the extents from applyWindowSize and leaves model-view mode set, so the identity below
    // goes to the model-view matrix.
    loadTerrainProjection();
    glLoadIdentity();
}

// Only stores the extents, for a later loadTerrainProjection; 1000 x 500 gives 0.49 and 0.245. A
// reshape overwrites them through applyWindowSize.
void setWindowedFrustum(int width, int height) {
    if (width > height) {
        viewer.frustumHalfHeight = FRUSTUM_HALF;
        viewer.frustumHalfWidth =
            FRUSTUM_HALF * static_cast<float>(width) / static_cast<float>(height);
    } else {
        viewer.frustumHalfWidth = FRUSTUM_HALF;
        viewer.frustumHalfHeight =
            FRUSTUM_HALF * static_cast<float>(height) / static_cast<float>(width);
    }
}
