#include "data/grid.h"

#include <sys/mman.h>

static_assert(sizeof(HeightCell) == 8, "OpenGL steps 8 bytes from one normal to the next");
static_assert(sizeof(Position) == 12, "positions are packed three floats");
static_assert(sizeof(Colour) == 4, "colours are packed four bytes");
static_assert(sizeof(HeightCell) * MAX_GRID * MAX_GRID == 15769728, "cells byte count");
static_assert(sizeof(Position) * MAX_GRID * MAX_GRID == 23654592, "positions byte count");
static_assert(sizeof(Colour) * MAX_GRID * MAX_GRID == 7884864, "colours byte count");

alignas(HUGE_PAGE_BYTES) HeightCell cells[MAX_GRID * MAX_GRID];
alignas(HUGE_PAGE_BYTES) Position positions[MAX_GRID * MAX_GRID];
alignas(HUGE_PAGE_BYTES) Colour colours[MAX_GRID * MAX_GRID];
alignas(HUGE_PAGE_BYTES) int16_t sourceHeights[MAX_GRID * MAX_GRID];
uint8_t noDataCells[MAX_GRID * MAX_GRID];

void adviseHugePages(void* start, size_t bytes) {
    // Only advice: where the kernel has no huge pages the arrays work the same.
    madvise(start, bytes, MADV_HUGEPAGE);
}

// Before main, so that even the first touch of the store, while loading, takes huge pages:
// a 2 MB page costs one fault where 4 KB pages cost 512, and the builders' column strides
// then stay within the TLB.
__attribute__((constructor)) static void adviseGridStore() {
    adviseHugePages(cells, sizeof cells);
    adviseHugePages(positions, sizeof positions);
    adviseHugePages(colours, sizeof colours);
    adviseHugePages(sourceHeights, sizeof sourceHeights);
}
