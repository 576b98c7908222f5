#include "render/cull.h"

#include <GL/gl.h>

#include "app/viewer_state.h"
#include "mesh/strips.h"

CulledStrip culledStrips[STRIP_ROWS];
int culledStripCount;

// Appends strip row `row` trimmed by one table entry when enough of it is left to be worth a call.
static void cullOne(int row, const uint8_t skip[2], int step, int& n) {
    const int s = skip[0];
    const int e = skip[1];
    const int count = viewer.stripLength - (CULL_RUN_ENTRIES * (s + e)) / step;
    if (count <= CULL_MIN_ENTRIES / step) return;
    culledStrips[n].row = row;
    culledStrips[n].offset = (CULL_RUN_ENTRIES * s) / step;
    culledStrips[n].count = count;
    n++;
}

void cullStrips() {
    const int step = viewer.stripStep;
    int n = 0;
    // Nothing is built before the first strip build.
    if (step < 1) {
        culledStripCount = 0;
        return;
    }
    // Without a table for this relief nothing is left out.
    static const uint8_t keepAll[CULL_GROUPS][2] = {};
    const uint8_t(*slice)[2] =
        viewer.exaggeration == viewer.cullExaggeration
            ? cullTable[viewer.cullBand][viewer.cullLngBucket][viewer.cullLatBucket]
            : keepAll;
    for (int c = 0; c < viewer.gridCols - step - 1; c += step)
        cullOne(c, slice[c / CULL_GROUP_COLUMNS], step, n);
    if (viewer.wholeGlobe) {
        const int seam = viewer.gridCols - 1;
        cullOne(seam, slice[seam / CULL_GROUP_COLUMNS], step, n);
    }
    culledStripCount = n;
}

void drawCulledStrips() {
    cullStrips();
    for (int i = 0; i < culledStripCount; i++) {
        const CulledStrip& strip = culledStrips[i];
        viewer.trianglesDrawn += strip.count;
        glDrawElements(viewer.primitive, strip.count, GL_UNSIGNED_INT,
                       &stripIndices[strip.row][strip.offset]);
    }
    // The caps fill what the solid surface leaves open at the poles; the mesh and the points
    // already show every point of them. The table never trims them: they are small.
    if (poleCapLength == 0 || viewer.primitive != GL_QUAD_STRIP) return;
    for (const uint32_t* cap : poleCaps) {
        viewer.trianglesDrawn += poleCapLength;
        glDrawElements(GL_TRIANGLE_FAN, poleCapLength, GL_UNSIGNED_INT, cap);
    }
}

int drawnColumnEnd() {
    const int step = viewer.stripStep;
    // Nothing is drawn before the first build, nor from strips too short to pass the drawer.
    if (step < 1 || viewer.stripLength <= CULL_MIN_ENTRIES / step) return 0;
    const int cols = viewer.gridCols;
    if (viewer.wholeGlobe) return cols;
    int end = 0;
    for (int c = 0; c < cols - step - 1; c += step)
        end = c + step;
    return end;
}
