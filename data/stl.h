// Binary STL, the file slicers read: an 80-byte header that must not begin with "solid" (the
// mark of the text form), the triangle count, then per triangle its unit normal, its three
// corners and a zero attribute word, every number little-endian, 50 bytes a triangle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/model_file.h"

constexpr size_t STL_HEADER_SIZE = 80;
constexpr size_t STL_TRIANGLE_SIZE = 50;

// Bytes of the file for count triangles.
inline uint64_t stlFileSize(uint64_t count) {
    return STL_HEADER_SIZE + 4 + STL_TRIANGLE_SIZE * count;
}

// Writes the mesh, every position times scale, as binary STL at path through a new file
// renamed into place (a link at path is replaced, never followed). header is the text of the
// header, cut to 80 bytes. False, with errno set, when the file cannot be written; nothing is
// left behind then.
bool writeStl(const char* path, const ModelMesh& mesh, double scale, const char* header);
