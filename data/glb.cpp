/*
 * Writes a terrain mesh as one binary glTF file. The JSON text is formed first, because its padded
 * length goes into the headers; then the headers, the JSON and the vertex and triangle data follow
 * in a single forward pass. Vectors and colours are converted block by block in static buffers,
 * and the JSON has a static buffer too, so only one writeGlb may run at a time. The offsets in the
 * JSON and the order of the writes describe the same layout and must change together.
 */
#include "data/glb.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/platform.h"

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && sizeof(float) == 4,
              "the numbers are written as the machine holds them");

constexpr int VERTICES_PER_WRITE = 8192;
float vectorBlock[VERTICES_PER_WRITE * 3];
uint16_t colourBlock[VERTICES_PER_WRITE * 4];
char jsonText[4096];

// glTF's colours are linear; the viewer's are the sRGB values a screen shows as they are.
uint16_t linearFromSrgb(uint8_t value) {
    // The sRGB curve has a straight part near black and a power above it. A value of 10 gives c =
    // 0.0392, on the straight part, so 0.003035 and then 199 of 65535; 255 gives 65535.
    const double c = value / 255.0;
    const double linear = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    return static_cast<uint16_t>(std::lround(linear * 65535.0));
}

// A mesh vector in glTF's axes.
void toGltfAxes(const float* v, float* out) {
    // This is a quarter turn about x, not a mirror image, so the triangles keep their winding and
    // their vertex numbers can be written unchanged. (1, 2, 3) becomes (1, 3, -2).
    out[0] = v[0];
    out[1] = v[2];
    out[2] = -v[1];
}

void writeVectors(FileBeside* file, const float* vectors, int count) {
    // Goes on until the vectors run out or a write has failed. 20000 vectors go out as blocks of
    // 8192, 8192 and 3616.
    for (int first = 0; first < count && file->error == 0; first += VERTICES_PER_WRITE) {
        const int n = std::min(VERTICES_PER_WRITE, count - first);
        for (int i = 0; i < n; i++)
            toGltfAxes(vectors + 3 * static_cast<size_t>(first + i), vectorBlock + 3 * i);
        writeFileBeside(file, vectorBlock, 12 * static_cast<size_t>(n));
    }
}

void writeColours(FileBeside* file, const uint8_t* colours, int count) {
    // A channel has only 256 values, so the power is worked out once for each and not three times
    // a vertex.
    uint16_t linear[256];
    for (int v = 0; v < 256; v++)
        linear[v] = linearFromSrgb(static_cast<uint8_t>(v));
    for (int first = 0; first < count && file->error == 0; first += VERTICES_PER_WRITE) {
        const int n = std::min(VERTICES_PER_WRITE, count - first);
        uint16_t* out = colourBlock;
        for (int i = 0; i < n; i++) {
            const uint8_t* rgb = colours + 3 * static_cast<size_t>(first + i);
            out[4 * i] = linear[rgb[0]];
            out[4 * i + 1] = linear[rgb[1]];
            out[4 * i + 2] = linear[rgb[2]];
            // Full alpha, which is 1.0 once normalized. The fourth number also makes a colour 8
            // bytes, so the data after the colours stays on a 4-byte boundary.
            out[4 * i + 3] = 65535;
        }
        writeFileBeside(file, colourBlock, 8 * static_cast<size_t>(n));
    }
}

uint64_t binaryLength(const ModelMesh& mesh) {
    // Counted in 64 bits so that a mesh too big for the format shows up as such in writeGlb and
    // does not wrap to a small size. Both factors are multiples of four, so the binary chunk needs
    // no padding.
    return GLB_VERTEX_BYTES * static_cast<uint64_t>(mesh.vertexCount) +
           GLB_TRIANGLE_BYTES * static_cast<uint64_t>(mesh.triangleCount);
}

void putUint32(uint8_t* out, uint32_t value) {
    memcpy(out, &value, 4);
}

}  // namespace

int formatGlbJson(const ModelMesh& mesh, const GlbAsset& asset, char* out, size_t cap) {
    float low[3] = {0.0f, 0.0f, 0.0f};
    float high[3] = {0.0f, 0.0f, 0.0f};
    // The bounds are taken after the same turn that writeVectors applies, so they match the
    // written numbers; turning the mesh's own bounds would swap low and high on the negated axis.
    // The first vertex seeds both ends.
    for (int i = 0; i < mesh.vertexCount; i++) {
        float v[3];
        toGltfAxes(mesh.positions + 3 * static_cast<size_t>(i), v);
        for (int axis = 0; axis < 3; axis++) {
            if (i == 0 || v[axis] < low[axis]) low[axis] = v[axis];
            if (i == 0 || v[axis] > high[axis]) high[axis] = v[axis];
        }
    }
    uint32_t lowIndex = 0;
    uint32_t highIndex = 0;
    const size_t indexCount = 3 * static_cast<size_t>(mesh.triangleCount);
    for (size_t i = 0; i < indexCount; i++) {
        if (i == 0 || mesh.triangles[i] < lowIndex) lowIndex = mesh.triangles[i];
        if (i == 0 || mesh.triangles[i] > highIndex) highIndex = mesh.triangles[i];
    }
    const unsigned long long vertices = static_cast<unsigned long long>(mesh.vertexCount);
    const unsigned long long vectorBytes = 12 * vertices;
    const unsigned long long colourBytes = 8 * vertices;
    const unsigned long long indexBytes = 4 * static_cast<unsigned long long>(indexCount);
    // The four buffer views lie end to end. With 3 vertices and 1 triangle the positions start at
    // 0, the normals at 36, the colours at 72 and the vertex numbers at 96, and the buffer is 108
    // bytes long.
    const int n = snprintf(
        out, cap,
        "{\"asset\":{\"version\":\"2.0\",\"generator\":\"%s\",\"extras\":{\"west\":%.17g,"
        "\"east\":%.17g,\"north\":%.17g,\"south\":%.17g,\"bodyRadiusKm\":%.17g,"
        "\"exaggeration\":%d}},"
        "\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0,\"name\":\"terrain\"}],"
        "\"materials\":[{\"name\":\"terrain\",\"pbrMetallicRoughness\":{\"metallicFactor\":0,"
        "\"roughnessFactor\":1}}],"
        "\"meshes\":[{\"name\":\"terrain\",\"primitives\":[{\"attributes\":{\"POSITION\":0,"
        "\"NORMAL\":1,\"COLOR_0\":2},\"indices\":3,\"material\":0,\"mode\":4}]}],"
        "\"buffers\":[{\"byteLength\":%llu}],"
        "\"bufferViews\":["
        "{\"buffer\":0,\"byteOffset\":0,\"byteLength\":%llu,\"target\":34962},"
        "{\"buffer\":0,\"byteOffset\":%llu,\"byteLength\":%llu,\"target\":34962},"
        "{\"buffer\":0,\"byteOffset\":%llu,\"byteLength\":%llu,\"target\":34962},"
        "{\"buffer\":0,\"byteOffset\":%llu,\"byteLength\":%llu,\"target\":34963}],"
        "\"accessors\":["
        "{\"bufferView\":0,\"componentType\":5126,\"count\":%llu,\"type\":\"VEC3\","
        "\"min\":[%.17g,%.17g,%.17g],\"max\":[%.17g,%.17g,%.17g]},"
        "{\"bufferView\":1,\"componentType\":5126,\"count\":%llu,\"type\":\"VEC3\"},"
        "{\"bufferView\":2,\"componentType\":5123,\"normalized\":true,\"count\":%llu,"
        "\"type\":\"VEC4\"},"
        "{\"bufferView\":3,\"componentType\":5125,\"count\":%llu,\"type\":\"SCALAR\","
        "\"min\":[%u],\"max\":[%u]}]}",
        asset.generator, asset.west, asset.east, asset.north, asset.south, asset.bodyRadiusKm,
        asset.exaggeration, static_cast<unsigned long long>(binaryLength(mesh)), vectorBytes,
        vectorBytes, vectorBytes, 2 * vectorBytes, colourBytes, 2 * vectorBytes + colourBytes,
        indexBytes, vertices, static_cast<double>(low[0]), static_cast<double>(low[1]),
        static_cast<double>(low[2]), static_cast<double>(high[0]), static_cast<double>(high[1]),
        static_cast<double>(high[2]), vertices, vertices,
        static_cast<unsigned long long>(indexCount), lowIndex, highIndex);
    // snprintf returns the length the whole text would have, so a value of cap or more means it
    // was cut short.
    return n < 0 || static_cast<size_t>(n) >= cap ? -1 : n;
}

bool writeGlb(const char* path, const ModelMesh& mesh, const GlbAsset& asset) {
    // A glTF accessor must have at least one element, so an empty mesh is refused.
    if (mesh.vertexCount <= 0 || mesh.triangleCount <= 0) {
        errno = EINVAL;
        return false;
    }
    // The 3 bytes held back are room for the padding added in place below.
    const int length = formatGlbJson(mesh, asset, jsonText, sizeof jsonText - 3);
    if (length < 0) {
        errno = ENAMETOOLONG;
        return false;
    }
    // Rounds up to a multiple of four, as GLB chunks require: 1021 becomes 1024, and 1024 stays.
    const size_t jsonPadded = (static_cast<size_t>(length) + 3) & ~static_cast<size_t>(3);
    const uint64_t binary = binaryLength(mesh);
    const uint64_t total = GLB_HEADER_SIZE + 2 * GLB_CHUNK_HEADER_SIZE + jsonPadded + binary;
    // The header holds the length in 32 bits. The test comes before the file is opened, and as
    // binary is part of total, the narrowing of either below loses nothing.
    if (total > UINT32_MAX) {
        errno = EFBIG;
        return false;
    }
    FileBeside file;
    if (!openFileBeside(path, &file)) return false;
    // The file header and the JSON chunk's header go out together as 20 bytes: magic, version,
    // whole length, then the chunk's length and type.
    uint8_t head[GLB_HEADER_SIZE + GLB_CHUNK_HEADER_SIZE];
    putUint32(head, GLB_MAGIC);
    putUint32(head + 4, 2);
    putUint32(head + 8, static_cast<uint32_t>(total));
    putUint32(head + 12, static_cast<uint32_t>(jsonPadded));
    putUint32(head + 16, GLB_JSON_CHUNK);
    writeFileBeside(&file, head, sizeof head);
    // The JSON chunk is padded with spaces, which JSON reads as nothing.
    memset(jsonText + length, ' ', jsonPadded - static_cast<size_t>(length));
    writeFileBeside(&file, jsonText, jsonPadded);
    uint8_t binHead[GLB_CHUNK_HEADER_SIZE];
    putUint32(binHead, static_cast<uint32_t>(binary));
    putUint32(binHead + 4, GLB_BIN_CHUNK);
    writeFileBeside(&file, binHead, sizeof binHead);
    // Positions, normals, colours, vertex numbers: the order the buffer views in formatGlbJson
    // count on.
    writeVectors(&file, mesh.positions, mesh.vertexCount);
    writeVectors(&file, mesh.normals, mesh.vertexCount);
    writeColours(&file, mesh.colours, mesh.vertexCount);
    writeFileBeside(&file, mesh.triangles, 4 * 3 * static_cast<size_t>(mesh.triangleCount));
    // The writes above are not checked one by one; the result of the whole is the one given here.
    return finishFileBeside(&file, path);
}
