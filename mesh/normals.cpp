#include "mesh/normals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/console.h"
#include "base/viewer_state.h"
#include "data/grid.h"
#include "mesh/vertices.h"

namespace {

// Three-float vectors of one grid column, one component per array so that the loops over a
// column run in vector registers.
struct ColumnVectors {
    float x[MAX_GRID];
    float y[MAX_GRID];
    float z[MAX_GRID];
};

// The face normals of the previous and of the current column at each row: each face is
// computed once per build instead of once for each of its four corners.
ColumnVectors faceCache[2];
static_assert(sizeof faceCache == 33696, "faceCache byte count");

// The positions of the two columns the faces of one column span.
ColumnVectors pointCache[2];

void loadColumn(int col, ColumnVectors& out) {
    const Position* p = &positions[cellIndex(col, 0)];
    for (int row = 0; row < viewer.gridRows; row++) {
        out.x[row] = p[row].x;
        out.y[row] = p[row].y;
        out.z[row] = p[row].z;
    }
}

// Face normals of rows 0 .. gridRows - 2 of the column whose points are in `left`: the step
// one row down crossed with the step one column across, to `right`.
void computeFaces(const ColumnVectors& left, const ColumnVectors& right, ColumnVectors& faces) {
    for (int row = 0; row < viewer.gridRows - 1; row++) {
        const float down[3] = {left.x[row + 1] - left.x[row], left.y[row + 1] - left.y[row],
                               left.z[row + 1] - left.z[row]};
        const float across[3] = {right.x[row] - left.x[row], right.y[row] - left.y[row],
                                 right.z[row] - left.z[row]};
        float face[3];
        unitCross(down, across, face);
        faces.x[row] = face[0];
        faces.y[row] = face[1];
        faces.z[row] = face[2];
    }
}

// trunc(32767 x unit(s)). A sum of length 0 (or NaN) has no direction: it stores 0 rather
// than an undefined conversion.
void storeNormal(HeightCell& cell, float sx, float sy, float sz) {
    const float length = sqrtf(sx * sx + sy * sy + sz * sz);
    const bool usable = length > 0.0f;
    const float nx = 32767.0f * (sx / length);
    const float ny = 32767.0f * (sy / length);
    const float nz = 32767.0f * (sz / length);
    cell.nx = static_cast<int16_t>(static_cast<int>(usable ? nx : 0.0f));
    cell.ny = static_cast<int16_t>(static_cast<int>(usable ? ny : 0.0f));
    cell.nz = static_cast<int16_t>(static_cast<int>(usable ? nz : 0.0f));
}

void copyNormal(int fromCol, int fromRow, int toCol, int toRow) {
    const HeightCell& from = cells[cellIndex(fromCol, fromRow)];
    HeightCell& to = cells[cellIndex(toCol, toRow)];
    to.nx = from.nx;
    to.ny = from.ny;
    to.nz = from.nz;
}

// Four-face normals of the inner points of column `col`, from the faces of the column before
// it (`previous`) and of its own (`current`).
void sumFaces(int col, const ColumnVectors& previous, const ColumnVectors& current) {
    HeightCell* cell = &cells[cellIndex(col, 0)];
    for (int row = 1; row < viewer.gridRows - 1; row++) {
        const float sx =
            previous.x[row - 1] + previous.x[row] + current.x[row - 1] + current.x[row];
        const float sy =
            previous.y[row - 1] + previous.y[row] + current.y[row - 1] + current.y[row];
        const float sz =
            previous.z[row - 1] + previous.z[row] + current.z[row - 1] + current.z[row];
        storeNormal(cell[row], sx, sy, sz);
    }
}

// A grid two points wide or high has no inner point: each point takes the normal of the face
// nearest to it.
void buildNarrowGrid() {
    const int cols = viewer.gridCols;
    const int rows = viewer.gridRows;
    for (int f = 0; f < cols - 1; f++) {
        loadColumn(f, pointCache[0]);
        loadColumn(f + 1, pointCache[1]);
        computeFaces(pointCache[0], pointCache[1], faceCache[0]);
        const ColumnVectors& faces = faceCache[0];
        for (int col = f; col <= (f == cols - 2 ? cols - 1 : f); col++) {
            for (int row = 0; row < rows; row++) {
                const int k = std::min(row, rows - 2);
                storeNormal(cells[cellIndex(col, row)], faces.x[k], faces.y[k], faces.z[k]);
            }
        }
        if ((f + 1) % NORMAL_PROGRESS_COLUMNS == 0) showProgress();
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
        ColumnVectors* left = &pointCache[0];
        ColumnVectors* right = &pointCache[1];
        ColumnVectors* previous = &faceCache[0];
        ColumnVectors* current = &faceCache[1];
        loadColumn(0, *left);
        loadColumn(1, *right);
        computeFaces(*left, *right, *current);
        for (int i = 1; i < cols; i++) {
            if (i < cols - 1) {
                std::swap(left, right);
                std::swap(previous, current);
                loadColumn(i + 1, *right);
                computeFaces(*left, *right, *current);
                sumFaces(i, *previous, *current);
                copyNormal(i, rows - 2, i, rows - 1);
            } else {
                // The four-face rule would need a column beyond the grid.
                for (int r = 1; r < rows; r++)
                    copyNormal(cols - 2, r, cols - 1, r);
            }
            if (i % NORMAL_PROGRESS_COLUMNS == 0) showProgress();
        }
        for (int c = 0; c < cols; c++)
            copyNormal(c, 1, c, 0);
        for (int r = 0; r < rows; r++)
            copyNormal(1, r, 0, r);
    }
    endProgress();
}

void applyNormalFactor() {
    buildVertexPositions(viewer.normalFactor);
    buildNormals();
    if (viewer.normalFactor != 1.0f) buildVertexPositions(1.0f);
}
