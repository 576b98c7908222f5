// The texture map file (the data folder, the dataset name and ".raw"): red, green and blue
// bytes for every grid point, no header; rows in file order, row 0 the height file's first
// (north), and within a row column 0 (west) first. The viewer reads it each time the texture
// is shown; the importer and the demo maker write it.
#pragma once

#include <cstddef>
#include <cstdint>

// Red, green, blue: the bytes of one point, in this order.
constexpr int TEXTURE_POINT_BYTES = 3;

// Bytes of the map of a cols x rows grid.
constexpr size_t textureMapSize(int cols, int rows) {
    return static_cast<size_t>(cols) * static_cast<size_t>(rows) * TEXTURE_POINT_BYTES;
}

// Where point (col, row) starts in the map of a grid cols points wide.
constexpr size_t texturePointAt(int col, int row, int cols) {
    return (static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col)) *
           TEXTURE_POINT_BYTES;
}

// One point as the file stores it.
inline void putTexturePoint(uint8_t* at, uint8_t red, uint8_t green, uint8_t blue) {
    at[0] = red;
    at[1] = green;
    at[2] = blue;
}

// Reads the map at path into map, at most the map of a cols x rows grid, and sets bytesRead;
// the bytes past the end of a short file keep their values, bytes after the last point are
// ignored. False, after "\nCannot find texture map" on the standard error stream, when path
// does not open as a regular file.
bool readTextureMap(const char* path, uint8_t* map, int cols, int rows, size_t* bytesRead);

// Writes the map of a cols x rows grid to a new file beside path and renames it over path, so
// a link there is replaced, not followed. False, with errno set, when that fails; nothing is
// left behind then.
bool writeTextureMap(const char* path, const uint8_t* map, int cols, int rows);
