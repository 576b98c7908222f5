// Strip index lists: one list per start column for one resolution step, plus the seam list that
// closes a whole globe. Entries are cellIndex values into the grid store's OpenGL arrays.
#pragma once

#include <cstdint>

#include "data/grid.h"

constexpr int STRIP_ROWS = MAX_GRID + 1;
constexpr int STRIP_ENTRIES = 2 * MAX_GRID + 1;

// Row c holds the strip starting at column c; row gridCols - 1 holds the seam strip.
extern uint32_t stripIndices[STRIP_ROWS][STRIP_ENTRIES];

// Rebuilds the strip lists for step 1, 2 or 3; returns at once when that step is already built.
// Rows this step does not use keep what they held. Sets builtStep, stripLength, then stripStep.
void buildStripIndices(int step);

// The fans that close a whole globe whose rows stop half a cell short of the poles
// (needsPoleCaps): cap 0 joins the first row of every column round the north pole, cap 1 the
// last row round the south pole, each wound as the strips are so that they face the same way.
extern uint32_t poleCaps[2][MAX_GRID];
extern int poleCapLength;  // entries in each cap; 0 when the grid needs none

// Builds the caps for the loaded grid, or none.
void buildPoleCaps();
