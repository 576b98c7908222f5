// The culled drawing of the strip lists. The drawer reads the visibility table with the slice the
// frame loop chose, and the strip lists of the last build, and adds what it sends to
// trianglesDrawn.
#pragma once

#include <cstdint>

#include "data/cull_table.h"
#include "mesh/strips.h"

// Strip entries of one run at step 1: two a row.
constexpr int CULL_RUN_ENTRIES = 2 * CULL_RUN_ROWS;
// A trimmed strip is drawn only when more than two runs' entries (at step 1) are left of it.
constexpr int CULL_MIN_ENTRIES = 2 * CULL_RUN_ENTRIES;

// One strip the drawer sends: its row of the strip table, first entry and entry count.
struct CulledStrip {
    int row;
    int offset;
    int count;
};

// The strips of one walk, in drawing order; culledStripCount of them are valid. Every ordinary
// strip plus the seam fits.
extern CulledStrip culledStrips[STRIP_ROWS];
extern int culledStripCount;

// Walks the strips of the current build through the current slice of the cull table and
// writes the ones long enough to draw into culledStrips.
void cullStrips();

// Draws the strips of the current build, trimmed by the current slice of the cull table, and
// the pole caps.
void drawCulledStrips();

// How far across the grid the strips of the current build reach when nothing is trimmed: the
// quads between columns 0 and the column returned are drawn, or none when it is 0. A whole
// globe's seam closes the circle: gridCols.
int drawnColumnEnd();
