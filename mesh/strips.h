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
