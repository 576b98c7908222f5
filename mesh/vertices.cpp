#include "mesh/vertices.h"

#if defined(__SSE2__) && !defined(ULVARO_NO_SSE2)
#define VERTICES_SSE2 1
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstdio>

#include "base/console.h"
#include "base/viewer_state.h"
#include "data/grid.h"
#include "data/scene.h"
#include "mesh/geo.h"

namespace {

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

// Interleaves a column given by component into packed positions, four points per three
// vector stores: (x0 y0 z0 x1) (y1 z1 x2 y2) (z2 x3 y3 z3). The stores bypass the caches:
// the positions are larger than the caches and the next builder reads them from the start, so
// caching them would only cost a read of every line before it is overwritten.
// Without SSE2 the points are stored one by one.
static_assert(MAX_GRID * sizeof(Position) % 16 == 0, "every column starts 16-byte aligned");
void storeColumn(Position* out, int rows) {
    int row = 0;
#ifdef VERTICES_SSE2
    float* dst = &out->x;
    for (; row + 4 <= rows; row += 4, dst += 12) {
        const __m128 x = _mm_loadu_ps(pointX + row);
        const __m128 y = _mm_loadu_ps(pointY + row);
        const __m128 z = _mm_loadu_ps(pointZ + row);
        const __m128 xy01 = _mm_unpacklo_ps(x, y);                             // x0 y0 x1 y1
        const __m128 xy23 = _mm_unpackhi_ps(x, y);                             // x2 y2 x3 y3
        const __m128 z0x1 = _mm_shuffle_ps(z, x, _MM_SHUFFLE(1, 1, 0, 0));     // z0 z0 x1 x1
        const __m128 y1z1 = _mm_shuffle_ps(y, z, _MM_SHUFFLE(1, 1, 1, 1));     // y1 y1 z1 z1
        const __m128 z2x3 = _mm_shuffle_ps(z, xy23, _MM_SHUFFLE(2, 2, 2, 2));  // z2 z2 x3 x3
        const __m128 y3z3 = _mm_shuffle_ps(xy23, z, _MM_SHUFFLE(3, 3, 3, 2));  // x3 y3 z3 z3
        _mm_stream_ps(dst, _mm_shuffle_ps(xy01, z0x1, _MM_SHUFFLE(2, 0, 1, 0)));
        _mm_stream_ps(dst + 4, _mm_shuffle_ps(y1z1, xy23, _MM_SHUFFLE(1, 0, 2, 0)));
        _mm_stream_ps(dst + 8, _mm_shuffle_ps(z2x3, y3z3, _MM_SHUFFLE(2, 1, 2, 0)));
    }
#endif
    for (; row < rows; row++)
        out[row] = Position{pointX[row], pointY[row], pointZ[row]};
}

}  // namespace

void buildVertexPositions(float factor) {
    fputs("Vertices", stdout);
    const int cols = viewer.gridCols;
    const int rows = viewer.gridRows;
    const bool sphere = viewer.sphereFlag == 1;
    // The exact bounds, so a partial sphere covers the angles its data covers; they are the
    // whole degrees themselves when the description gives no others.
    const SphereLayout s = sphereLayout();
    const PatchLayout p = patchLayout();
    const float heightScale = factor * viewer.verticalScale;
    const float range = viewer.heightMax;
    // A range of 0 (every height equal, holes aside) makes verticalScale 0 as well: the relief
    // is flat, and dividing by the range would only turn it into NaN.
    const bool flat = range == 0.0f;
    // On the sphere u and v are the nudges along the surface; on the patch they are the
    // point's place, a tenth of the patch's size from its centre to its edge.
    const bool offsets = !sphere || s.nudged;
    const float first = sphere ? 0.0f : p.firstPoint;
    const float xScale = p.width * 10.0f;
    const float yScale = p.height * 10.0f;

    for (int col = 0; col < cols; col++) {
        columnU[col] = offsets ? ((static_cast<float>(col) + first) / cols - 0.5f) * 0.1f : 0.0f;
        const float theta = col * s.lngStep;
        columnSin[col] = static_cast<float>(sin(theta * RADIANS_PER_DEGREE));
        columnCos[col] = static_cast<float>(cos(theta * RADIANS_PER_DEGREE));
    }
    for (int row = 0; row < rows; row++) {
        rowV[row] = offsets ? ((static_cast<float>(row) + first) / rows - 0.5f) * 0.1f : 0.0f;
        const float phi = s.north - (row + s.firstRow) * s.latStep;
        rowSin[row] = static_cast<float>(sin(phi * RADIANS_PER_DEGREE));
        rowCos[row] = static_cast<float>(cos(phi * RADIANS_PER_DEGREE));
    }

    for (int col = 0; col < cols; col++) {
        const HeightCell* cell = &cells[cellIndex(col, 0)];
        for (int row = 0; row < rows; row++)
            pointRelief[row] = flat ? 0.0f : cell[row].height / range;
        const float u = columnU[col];
        // The same test as the vertical scale's, so a flag other than 1 is flat in both.
        if (sphere) {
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
            const float x = u * xScale;
            for (int row = 0; row < rows; row++) {
                pointX[row] = x;
                pointY[row] = -(rowV[row] * yScale);
                pointZ[row] = (pointRelief[row] - 0.5f) * heightScale;
            }
        }
        storeColumn(&positions[cellIndex(col, 0)], rows);
        if (col % VERTEX_PROGRESS_COLUMNS == 0) showProgress();
    }
#ifdef VERTICES_SSE2
    // Streamed stores are weakly ordered: make them visible before anything reads them.
    _mm_sfence();
#endif
    endProgress();
}
