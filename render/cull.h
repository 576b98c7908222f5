// The culled drawing of the strip lists. The drawer reads the visibility table with the slice the
// frame loop chose, trims each strip again to what the view of the matrices in force can show,
// and adds what it sends to trianglesDrawn.
#pragma once

#include <cstdint>

#include "data/cull_table.h"
#include "mesh/strips.h"
#include "render/view_bounds.h"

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

// A strip goes in at most this many pieces: where the faces turned away are trimmed by the view,
// a strip may show at both ends and in its middle.
constexpr int CULL_PIECES = 3;
constexpr int CULLED_STRIP_CAP = CULL_PIECES * STRIP_ROWS;

// The pieces of strips of one walk, in drawing order; culledStripCount of them are valid. Every
// ordinary strip plus the seam fits, in as many pieces as they go in.
extern CulledStrip culledStrips[CULLED_STRIP_CAP];
extern int culledStripCount;

// Walks the strips of the current build through the current slice of the cull table and, given
// a view, leaves out the runs at either end that the view cannot show: outside its frustum, or,
// where the relief is not the table's and the strips are drawn solid, turned away from its eye,
// and then also hidden stretches inside a strip, which part it in pieces. Writes the pieces long
// enough to draw into culledStrips; a strip goes in one piece, as the table has it, when there is
// no view. With drawWhole set every strip goes whole.
void cullStrips(const CullView* view = nullptr);

// Builds the run bounds the walk of the next frame wants and the current relief or step lacks;
// until then the walk trims only as far as the bounds already built allow.
void buildCullBounds();

// Draws the strips of the current build, trimmed by the current slice of the cull table and by
// the view of the projection and model-view matrices in force, and the pole caps.
void drawCulledStrips();

// How far across the grid the strips of the current build reach when nothing is trimmed: the
// quads between columns 0 and the column returned are drawn, or none when it is 0. A whole
// globe's seam closes the circle: gridCols.
int drawnColumnEnd();
