// glTF 2.0 binary (.glb): a 12-byte header ("glTF", version 2, the file's length), a JSON chunk
// that describes one mesh of one node, and a binary chunk holding, one after the other, the
// positions and normals (32-bit floats, 3 a vertex), the colours (16-bit linear red, green,
// blue and alpha, normalized) and the triangles' vertex numbers (32-bit). glTF's axes: x east,
// y up, z south; so a mesh's (x, y, z) is written as (x, z, -y). The asset's extras carry what
// the model shows: the area's bounds in degrees, the body's radius and the exaggeration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/model_file.h"

constexpr uint32_t GLB_MAGIC = 0x46546C67;       // "glTF"
constexpr uint32_t GLB_JSON_CHUNK = 0x4E4F534A;  // "JSON"
constexpr uint32_t GLB_BIN_CHUNK = 0x004E4942;   // "BIN\0"
constexpr size_t GLB_HEADER_SIZE = 12;
constexpr size_t GLB_CHUNK_HEADER_SIZE = 8;
// Bytes of the binary chunk for each vertex (position, normal, colour) and each triangle.
constexpr size_t GLB_VERTEX_BYTES = 12 + 12 + 8;
constexpr size_t GLB_TRIANGLE_BYTES = 12;

struct GlbAsset {
    const char* generator;  // the program and its version
    double west;            // the area, degrees
    double east;
    double north;
    double south;
    double bodyRadiusKm;
    int exaggeration;
};

// The JSON chunk's text for the mesh, before its padding: every accessor with its count, the
// positions' bounds in glTF's axes, as exact as the 32-bit numbers written. Returns its length,
// or -1 when it does not fit in cap.
int formatGlbJson(const ModelMesh& mesh, const GlbAsset& asset, char* out, size_t cap);

// Writes the mesh as a .glb at path through a new file renamed into place (a link at path is
// replaced, never followed). False, with errno set, when it cannot be written (EFBIG past the
// format's 4 GiB); nothing is left behind then.
bool writeGlb(const char* path, const ModelMesh& mesh, const GlbAsset& asset);
