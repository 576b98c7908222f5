/*
 * Writes a mesh as binary STL in batches. Triangles are packed into one static block that goes to
 * the file each time it is filled, so memory use does not grow with the mesh, but two calls must
 * not run at once. A write error is kept in the file record: it ends the loop, and
 * finishFileBeside gives the result.
 */
#include "data/stl.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "base/platform.h"

namespace {

// Triangles gathered before each write.
constexpr int TRIANGLES_PER_WRITE = 8192;
uint8_t block[TRIANGLES_PER_WRITE * STL_TRIANGLE_SIZE];

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && sizeof(float) == 4,
              "the numbers are written as the machine holds them");

// A record is 50 bytes, so a number may start at an address that is not a multiple of four; memcpy
// is valid there.
void putFloat(uint8_t* out, float value) {
    memcpy(out, &value, 4);
}

void putUint32(uint8_t* out, uint32_t value) {
    memcpy(out, &value, 4);
}

// One triangle's 50 bytes: the unit normal of its corners as written, then the corners.
void packTriangle(const ModelMesh& mesh, const uint32_t* corners, double scale, uint8_t* out) {
    double p[3][3];
    for (int k = 0; k < 3; k++) {
        const float* v = mesh.positions + 3 * static_cast<size_t>(corners[k]);
        // Rounded to float before the normal is computed, so the normal fits the corners a reader
        // will see.
        for (int axis = 0; axis < 3; axis++)
            p[k][axis] = static_cast<float>(v[axis] * scale);
    }
    const double a[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
    const double b[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
    double n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle without area has length 0 and gets the normal 0, 0, 0 instead of a division by
    // zero.
    for (double& component : n)
        component = length > 0.0 ? component / length : 0.0;
    for (int axis = 0; axis < 3; axis++)
        putFloat(out + 4 * axis, static_cast<float>(n[axis]));
    for (int k = 0; k < 3; k++) {
        for (int axis = 0; axis < 3; axis++)
            putFloat(out + 12 + 12 * k + 4 * axis, static_cast<float>(p[k][axis]));
    }
    out[48] = 0;
    out[49] = 0;
}

}  // namespace

bool writeStl(const char* path, const ModelMesh& mesh, double scale, const char* header) {
    FileBeside file;
    if (!openFileBeside(path, &file)) return false;
    uint8_t head[STL_HEADER_SIZE + 4];
    memset(head, ' ', STL_HEADER_SIZE);
    memcpy(head, header, strnlen(header, STL_HEADER_SIZE));
    putUint32(head + STL_HEADER_SIZE, static_cast<uint32_t>(mesh.triangleCount));
    writeFileBeside(&file, head, sizeof head);
    for (int first = 0; first < mesh.triangleCount && file.error == 0;
         first += TRIANGLES_PER_WRITE) {
        // The last batch may be short: 10000 triangles go out as 8192 and then 1808.
        const int count = std::min(TRIANGLES_PER_WRITE, mesh.triangleCount - first);
        for (int t = 0; t < count; t++) {
            packTriangle(mesh, mesh.triangles + 3 * static_cast<size_t>(first + t), scale,
                         block + STL_TRIANGLE_SIZE * t);
        }
        writeFileBeside(&file, block, STL_TRIANGLE_SIZE * count);
    }
    return finishFileBeside(&file, path);
}
