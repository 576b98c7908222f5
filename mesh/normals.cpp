#include "mesh/normals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/console.h"
#include "app/viewer_state.h"
#include "mesh/grid.h"
#include "mesh/vertices.h"

namespace {

constexpr int PROGRESS_COLUMNS = 100;

// Face normals of the previous and the current column at each row, so each face is computed
// once per build instead of once for each of its four corners.
struct FaceCacheEntry {
    float previous[3];
    float current[3];
};
FaceCacheEntry faceCache[MAX_GRID];
static_assert(sizeof faceCache == 33696, "faceCache byte count");

// Unit normal of the face whose top-left corner is (col, row): the step one row down crossed
// with the step one column across. Needs col + 1 and row + 1 inside the grid.
void faceNormal(int col, int row, float out[3]) {
    const Position& p = positions[cellIndex(col, row)];
    const Position& down = positions[cellIndex(col, row + 1)];
    const Position& across = positions[cellIndex(col + 1, row)];
    const float a[3] = {down.x - p.x, down.y - p.y, down.z - p.z};
    const float b[3] = {across.x - p.x, across.y - p.y, across.z - p.z};
    unitCross(a, b, out);
}

void copy3(const float from[3], float to[3]) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// Stores the unit vector along s. A sum of length 0 (or NaN) has no direction and stores 0
// rather than an undefined conversion.
void storeNormal(HeightCell& cell, const float s[3]) {
    const float length = sqrtf(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    if (!(length > 0.0f)) {
        cell.nx = cell.ny = cell.nz = 0;
        return;
    }
    cell.nx = static_cast<int16_t>(static_cast<int>(32767.0f * (s[0] / length)));
    cell.ny = static_cast<int16_t>(static_cast<int>(32767.0f * (s[1] / length)));
    cell.nz = static_cast<int16_t>(static_cast<int>(32767.0f * (s[2] / length)));
}

void copyNormal(int fromCol, int fromRow, int toCol, int toRow) {
    const HeightCell& from = cells[cellIndex(fromCol, fromRow)];
    HeightCell& to = cells[cellIndex(toCol, toRow)];
    to.nx = from.nx;
    to.ny = from.ny;
    to.nz = from.nz;
}

// Four-face normals of the inner points of column i, 1 <= i <= gridCols - 2.
void buildInnerColumn(int i) {
    const int rows = viewer.gridRows;
    for (int j = 1; j < rows - 1; j++) {
        FaceCacheEntry& above = faceCache[j - 1];
        FaceCacheEntry& here = faceCache[j];
        float upLeft[3], left[3], up[3], face[3];
        faceNormal(i, j, face);
        if (j == 1) {
            faceNormal(i - 1, 0, upLeft);
            faceNormal(i, 0, up);
        } else {
            copy3(above.previous, upLeft);
            copy3(above.current, up);
        }
        if (i == 1) {
            faceNormal(0, j - 1, upLeft);
            faceNormal(0, j, left);
        } else {
            copy3(here.current, left);
        }
        copy3(here.current, here.previous);
        copy3(face, here.current);
        const float sum[3] = {upLeft[0] + left[0] + up[0] + face[0],
                              upLeft[1] + left[1] + up[1] + face[1],
                              upLeft[2] + left[2] + up[2] + face[2]};
        storeNormal(cells[cellIndex(i, j)], sum);
    }
}

// A grid two points wide or high has no inner point: each point takes the normal of the face
// nearest to it.
void buildNarrowGrid() {
    for (int col = 0; col < viewer.gridCols; col++) {
        for (int row = 0; row < viewer.gridRows; row++) {
            float face[3];
            faceNormal(std::min(col, viewer.gridCols - 2), std::min(row, viewer.gridRows - 2),
                       face);
            storeNormal(cells[cellIndex(col, row)], face);
        }
    }
}

}  // namespace

void unitCross(const float a[3], const float b[3], float out[3]) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    const float length = sqrtf(x * x + y * y + z * z);
    out[0] = x / length;
    out[1] = y / length;
    out[2] = z / length;
}

void buildNormals() {
    fputs("Lighting", stdout);
    const int cols = viewer.gridCols;
    const int rows = viewer.gridRows;
    if (cols < 3 || rows < 3) {
        buildNarrowGrid();
    } else {
        for (int i = 1; i < cols; i++) {
            if (i < cols - 1) {
                buildInnerColumn(i);
                copyNormal(i, rows - 2, i, rows - 1);
            } else {
                // The four-face rule would need a column beyond the grid.
                for (int r = 1; r < rows; r++)
                    copyNormal(cols - 2, r, cols - 1, r);
            }
            if (i % PROGRESS_COLUMNS == 0) showProgress();
        }
        for (int c = 0; c < cols; c++)
            copyNormal(c, 1, c, 0);
        for (int r = 0; r < rows; r++)
            copyNormal(1, r, 0, r);
    }
    fputs(" \b\n", stdout);
    fflush(stdout);
    viewer.progressCount = 0;
}

void applyNormalFactor() {
    buildVertexPositions(viewer.normalFactor);
    buildNormals();
    if (viewer.normalFactor != 1.0f) buildVertexPositions(1.0f);
}
