// The terrain grid store: per-point arrays sized for the largest grid, column-major by
// cellIndex. OpenGL reads positions, the normals in cells and colours in place.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int MAX_GRID = 1404;

// The big per-point arrays start on huge-page boundaries so that huge pages can back them.
constexpr size_t HUGE_PAGE_BYTES = 2 * 1024 * 1024;

// Normal (unit vector times 32767) and height of one grid point. The normal comes first so the
// OpenGL normal array starts at the first record and steps 8 bytes per point.
struct HeightCell {
    int16_t nx;
    int16_t ny;
    int16_t nz;
    int16_t height;  // metres above heightMin once loading has finished
};

struct Position {
    float x;
    float y;
    float z;
};

// Red, green, blue, alpha; alpha is never written.
struct Colour {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};

inline int cellIndex(int col, int row) {
    return col * MAX_GRID + row;
}

extern HeightCell cells[MAX_GRID * MAX_GRID];
extern Position positions[MAX_GRID * MAX_GRID];
extern Colour colours[MAX_GRID * MAX_GRID];
// Each point's height in metres as the height file holds it, written by the height readers and
// never changed: the sea level and the shift change only what is drawn (cells), and every
// reading reports this. Points without data keep the file's value (see noDataCells).
extern int16_t sourceHeights[MAX_GRID * MAX_GRID];
// 1 where the height file holds the declared NoData value: not terrain, whatever cells holds.
extern uint8_t noDataCells[MAX_GRID * MAX_GRID];

// Asks the kernel to back [start, start + bytes) with huge pages; start is page aligned.
void adviseHugePages(void* start, size_t bytes);
