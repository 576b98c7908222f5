// Height readers: fill the heights of the grid store, and the source heights beside them, from
// the open height file (heightPath names it in messages) and set heightMin and heightMax. Only
// the height of a cell is written; a file that ends early or does not fit the grid stops the
// program.
#pragma once

#include <cstdint>
#include <cstdio>

// One height as a raw height file stores it: two bytes, little-endian.
inline void putRawHeight(uint8_t* at, int16_t height) {
    const uint16_t bits = static_cast<uint16_t>(height);
    at[0] = static_cast<uint8_t>(bits & 0xff);
    at[1] = static_cast<uint8_t>(bits >> 8);
}

// Headerless grid of gridCols x gridRows signed 16-bit little-endian heights, first row first.
// With a declared NoData value its points are flagged in noDataCells and left out of the range;
// a grid of nothing else stops.
void readRawHeights(FILE* file);

// 8-bit or 24-bit uncompressed BMP of exactly gridCols x gridRows pixels whose pixels encode
// heights from -16000 to 16000; bottom-up or top-down rows.
void readBmpHeights(FILE* file);

// The height a 24-bit pixel encodes, bytes in file order; the most significant byte carries
// the sign by its offset of 128.
int16_t bmpHeight24(uint8_t b0, uint8_t b1, uint8_t b2);

// The height an 8-bit pixel (a palette index) encodes.
int16_t bmpHeight8(uint8_t b);
