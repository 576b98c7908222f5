// Shared fixture of the mesh tests: a clean program state and small grids to build on.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "data/description.h"
#include "data/grid.h"
#include "data/loader.h"
#include "mesh/strips.h"

class MeshTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        memset(cells, 0, sizeof cells);
        memset(positions, 0, sizeof positions);
        memset(stripIndices, 0, sizeof stripIndices);
    }

    // A grid with heights already shifted: stored heights 0..range.
    void setGrid(int cols, int rows, int sphere, int west, int east, int north, int south) {
        viewer.gridCols = cols;
        viewer.gridRows = rows;
        viewer.sphereFlag = sphere;
        setArea(west, east, north, south);
        viewer.heightMin = 0.0f;
        viewer.heightMax = 1000.0f;
        viewer.verticalScale = 2.0f;
    }

    void setGlobe(int cols, int rows) { setGrid(cols, rows, 1, -180, 180, 90, -90); }

    // Heights with slopes in every direction, so mixed-up neighbours show.
    void fillBumpy() {
        for (int c = 0; c < viewer.gridCols; c++) {
            for (int r = 0; r < viewer.gridRows; r++)
                cells[cellIndex(c, r)].height =
                    static_cast<int16_t>((c * 37 + r * r * 11 + c * r * 5) % 1001);
        }
    }

    const Position& at(int col, int row) const { return positions[cellIndex(col, row)]; }
    const HeightCell& cell(int col, int row) const { return cells[cellIndex(col, row)]; }
};

// The console text of `steps` progress steps after a reset.
inline std::string spinnerText(int steps) {
    static const char* const marks[4] = {"/\b", "-\b", "\\\b", "|\b"};
    std::string out;
    for (int count = 1; count <= steps; count++) {
        if (count % 3 == 0) out += ".";
        out += marks[count % 4];
    }
    return out;
}
