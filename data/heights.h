// Height readers: fill the heights of the grid store from an open height file and set
// heightMin and heightMax.
#pragma once

#include <cstdio>

// Headerless grid of gridCols x gridRows signed 16-bit little-endian heights, first row first.
void readRawHeights(FILE* file);

// 8-bit or 24-bit uncompressed BMP whose pixels encode heights.
void readBmpHeights(FILE* file);
