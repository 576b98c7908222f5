#include "ui/markers.h"

#include <vector>

#include "colour/scales.h"
#include "tests/ui/ui_fixture.h"

namespace {

class MarkerTest : public UiTest {};

TEST_F(MarkerTest, EveryInnerPointDecodesToItself) {
    struct Grid {
        int cols, rows;
    };
    // Square, wider than high, higher than wide, and the largest grid.
    const Grid grids[] = {{8, 8}, {13, 5}, {5, 300}, {MAX_GRID, MAX_GRID}};
    for (const Grid& g : grids) {
        SCOPED_TRACE(testing::Message() << g.cols << " x " << g.rows);
        viewer.gridCols = g.cols;
        viewer.gridRows = g.rows;
        buildPickColours();
        int wrong = 0;
        for (int c = 0; c < g.cols; c++) {
            for (int r = 0; r < g.rows; r++) {
                const Colour& pick = pickColours[cellIndex(c, r)];
                const int number = c * g.rows + r;
                if (pick.r + 256 * pick.g + 65536 * pick.b != number + 1) wrong++;
                int col = -1;
                int row = -1;
                const bool inner = c >= 1 && c <= g.cols - 2 && r >= 1 && r <= g.rows - 2;
                if (decodePick(pick.r, pick.g, pick.b, &col, &row) != inner) wrong++;
                if (inner && (col != c || row != r)) wrong++;
                if (pick.a != 0) wrong++;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(MarkerTest, DecodeRejectsWhatIsNoInnerPoint) {
    viewer.gridCols = 10;
    viewer.gridRows = 100;
    struct Case {
        uint8_t r, g, b;
        bool placed;
        int col, row;
    };
    const Case cases[] = {
        {0, 0, 0, false, 0, 0},        // the black background of the pick render
        {1, 2, 0, true, 5, 12},        // number 512: red 0 before numbers were shifted
        {1, 1, 0, true, 2, 56},        // number 256
        {1, 0, 0, false, 0, 0},        // number 0: first column
        {101, 0, 0, false, 0, 0},      // (1, 0): first row
        {200, 0, 0, false, 0, 0},      // (1, 99): last row
        {134, 3, 0, false, 0, 0},      // (9, 1): last column
        {255, 255, 255, false, 0, 0},  // far past the last point
        {102, 0, 0, true, 1, 1},       // the first inner point
        {131, 3, 0, true, 8, 98},      // the last inner point
    };
    for (const Case& c : cases) {
        int col = -1;
        int row = -1;
        EXPECT_EQ(decodePick(c.r, c.g, c.b, &col, &row), c.placed)
            << int(c.r) << " " << int(c.g) << " " << int(c.b);
        if (c.placed) {
            EXPECT_EQ(col, c.col);
            EXPECT_EQ(row, c.row);
        }
    }
}

TEST_F(MarkerTest, MarkersPaintPlusesAndTheThirdClickClears) {
    for (int c = 0; c < 8; c++)
        for (int r = 0; r < 8; r++)
            cells[cellIndex(c, r)].height = static_cast<int16_t>(100 * c + 10 * r);
    viewer.launchLow = 0;
    viewer.launchMid = 500;
    viewer.launchHigh = 800;
    buildColourRamp(RAMP_STEPS);
    colourByHeight();
    for (int c = 0; c < 8; c++)
        for (int r = 0; r < 8; r++)
            colours[cellIndex(c, r)].a = 77;
    std::vector<Colour> shown(colours, colours + MAX_GRID * 8);

    placeMarker(2, 3);
    placeMarker(5, 5);
    EXPECT_EQ(viewer.markerCount, 2);
    EXPECT_EQ(viewer.markerCol[0], 2);
    EXPECT_EQ(viewer.markerRow[0], 3);
    EXPECT_EQ(viewer.markerCol[1], 5);
    EXPECT_EQ(viewer.markerRow[1], 5);
    auto marked = [](int c, int r) {
        return (c == 2 && r == 3) || (c == 5 && r == 5) || (c == 1 && r == 3) ||
               (c == 3 && r == 3) || (c == 2 && r == 2) || (c == 2 && r == 4) ||
               (c == 4 && r == 5) || (c == 6 && r == 5) || (c == 5 && r == 4) || (c == 5 && r == 6);
    };
    for (int c = 0; c < 8; c++) {
        for (int r = 0; r < 8; r++) {
            const Colour& now = colours[cellIndex(c, r)];
            const Colour& was = shown[cellIndex(c, r)];
            EXPECT_EQ(now.a, 77) << c << "," << r;
            if (marked(c, r)) {
                EXPECT_TRUE(now.r == 0 && now.g == 0 && now.b == 0) << c << "," << r;
            } else {
                EXPECT_TRUE(now.r == was.r && now.g == was.g && now.b == was.b) << c << "," << r;
            }
        }
    }

    clearMarkers();
    EXPECT_EQ(viewer.markerCount, 0);
    for (int c = 0; c < 8; c++) {
        for (int r = 0; r < 8; r++) {
            const Colour& now = colours[cellIndex(c, r)];
            const Colour& was = shown[cellIndex(c, r)];
            EXPECT_TRUE(now.r == was.r && now.g == was.g && now.b == was.b) << c << "," << r;
        }
    }
}

}  // namespace
