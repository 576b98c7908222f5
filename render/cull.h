// The visibility table and the culled drawing of the strip lists. The table is read once while
// loading; the drawer reads it with the slice the frame loop chose, and the strip lists of the
// last build, and adds what it sends to trianglesDrawn.
#pragma once

#include <cstdint>

#include "mesh/strips.h"

constexpr int CULL_BANDS = 3;
constexpr int CULL_BUCKETS = 21;
// A table entry covers a group of six strip columns and skips whole runs of six grid rows from
// either end of each strip: two strip entries a row, so twelve entries a run at step 1.
constexpr int CULL_GROUP_COLUMNS = 6;
constexpr int CULL_RUN_ROWS = 6;
constexpr int CULL_RUN_ENTRIES = 2 * CULL_RUN_ROWS;
constexpr int CULL_GROUPS = MAX_GRID / CULL_GROUP_COLUMNS;
// Runs in the length of one strip.
constexpr int CULL_RUNS = MAX_GRID / CULL_RUN_ROWS;
// A trimmed strip is drawn only when more than two runs' entries (at step 1) are left of it.
constexpr int CULL_MIN_ENTRIES = 2 * CULL_RUN_ENTRIES;

// [band][longitude bucket][latitude bucket][group][skipStart, skipEnd]
extern uint8_t cullTable[CULL_BANDS][CULL_BUCKETS][CULL_BUCKETS][CULL_GROUPS][2];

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

// Reads the cull table file; a missing file costs one key press.
void loadCullTable();

// Walks the strips of the current build through the current slice of the cull table and
// writes the ones long enough to draw into culledStrips.
void cullStrips();

// Draws the strips of the current build, trimmed by the current slice of the cull table.
void drawCulledStrips();
