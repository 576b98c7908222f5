#include "mesh/vertices.h"

#include <cmath>
#include <cstdio>

#include "app/console.h"
#include "app/viewer_state.h"
#include "mesh/grid.h"

namespace {

constexpr float BODY_RADIUS = 45.0f;
constexpr int PROGRESS_COLUMNS = 40;
// Degrees to radians, the inverse of the system's 0.318309886142228 x 180.
constexpr double RADIANS_PER_DEGREE = 0.017453292522222223;

// Per-column and per-row terms of one build, so the point loop does no trigonometry.
float columnU[MAX_GRID];
float columnSin[MAX_GRID];
float columnCos[MAX_GRID];
float rowV[MAX_GRID];
float rowSin[MAX_GRID];
float rowCos[MAX_GRID];
// One column in the making, a component per array so the point loops run in vector registers.
float pointRelief[MAX_GRID];
float pointX[MAX_GRID];
float pointY[MAX_GRID];
float pointZ[MAX_GRID];

}  // namespace

void buildVertexPositions(float factor) {
    fputs("Vertices", stdout);
    const int cols = viewer.gridCols;
    const int rows = viewer.gridRows;
    // The bounds come unchecked from the description; their differences may not fit in int.
    const float lngStep =
        static_cast<float>(static_cast<double>(viewer.areaEast) - viewer.areaWest) / cols;
    const float latStep =
        static_cast<float>(static_cast<double>(viewer.areaNorth) - viewer.areaSouth) / (rows - 1);
    const float heightScale = factor * viewer.verticalScale;
    const float range = viewer.heightMax;
    // A range of 0 leaves every stored height at 0 and verticalScale at 0: the relief is flat,
    // and dividing by the range would only turn it into NaN.
    const bool flat = range == 0.0f;

    for (int col = 0; col < cols; col++) {
        columnU[col] = (static_cast<float>(col) / cols - 0.5f) * 0.1f;
        const float theta = col * lngStep;
        columnSin[col] = static_cast<float>(sin(theta * RADIANS_PER_DEGREE));
        columnCos[col] = static_cast<float>(cos(theta * RADIANS_PER_DEGREE));
    }
    for (int row = 0; row < rows; row++) {
        rowV[row] = (static_cast<float>(row) / rows - 0.5f) * 0.1f;
        const float phi = viewer.areaNorth - row * latStep;
        rowSin[row] = static_cast<float>(sin(phi * RADIANS_PER_DEGREE));
        rowCos[row] = static_cast<float>(cos(phi * RADIANS_PER_DEGREE));
    }

    for (int col = 0; col < cols; col++) {
        const HeightCell* cell = &cells[cellIndex(col, 0)];
        for (int row = 0; row < rows; row++)
            pointRelief[row] = flat ? 0.0f : cell[row].height / range;
        const float u = columnU[col];
        if (viewer.sphereFlag) {
            const float sinTheta = columnSin[col];
            const float cosTheta = columnCos[col];
            for (int row = 0; row < rows; row++) {
                const float r = (pointRelief[row] - 0.5f) * heightScale + BODY_RADIUS;
                const float v = rowV[row];
                const float across = r * rowCos[row] - u * rowSin[row];
                pointX[row] = across * sinTheta + v * cosTheta;
                pointY[row] = r * rowSin[row] + u * rowCos[row];
                pointZ[row] = across * cosTheta - v * sinTheta;
            }
        } else {
            const float x = u * 1000.0f;
            for (int row = 0; row < rows; row++) {
                pointX[row] = x;
                pointY[row] = -(rowV[row] * 1000.0f);
                pointZ[row] = (pointRelief[row] - 0.5f) * heightScale;
            }
        }
        Position* out = &positions[cellIndex(col, 0)];
        for (int row = 0; row < rows; row++)
            out[row] = Position{pointX[row], pointY[row], pointZ[row]};
        if (col % PROGRESS_COLUMNS == 0) showProgress();
    }
    fputs(" \b\n", stdout);
    fflush(stdout);
    viewer.progressCount = 0;
}
