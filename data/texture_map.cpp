/*
 * Moves a whole texture map between its file and a caller's buffer, which must hold
 * textureMapSize(cols, rows) bytes for either direction.
 */
#include "data/texture_map.h"

#include <cstdio>

#include "base/platform.h"

static_assert(textureMapSize(1404, 1404) == 5913648, "a full-size globe's map");

bool readTextureMap(const char* path, uint8_t* map, int cols, int rows, size_t* bytesRead) {
    FILE* file = openRegularFile(path, "rb");
    if (file == nullptr) {
        fprintf(stderr, "\nCannot find texture map");
        return false;
    }
    // Unbuffered, so the read goes straight into map and stdio allocates no buffer.
    setvbuf(file, nullptr, _IONBF, 0);
    *bytesRead = fread(map, 1, textureMapSize(cols, rows), file);
    fclose(file);
    // A short or failed read also returns true; only bytesRead tells how much of map was filled.
    return true;
}

bool writeTextureMap(const char* path, const uint8_t* map, int cols, int rows) {
    return replaceFile(path, map, textureMapSize(cols, rows));
}
