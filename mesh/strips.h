// Strip index lists: one list per start column for one resolution step, plus the seam list.
#pragma once

#include <cstdint>

#include "mesh/grid.h"

constexpr int STRIP_ROWS = MAX_GRID + 1;
constexpr int STRIP_ENTRIES = 2 * MAX_GRID + 1;

extern uint32_t stripIndices[STRIP_ROWS][STRIP_ENTRIES];

// Rebuilds the strip lists for one step; returns at once when that step is already built.
void buildStripIndices(int step);
