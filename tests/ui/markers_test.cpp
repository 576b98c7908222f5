/*
 * Places two markers on an 8 x 8 patch of cells, checks which colours turn black, then clears the
 * markers and checks that the earlier colours come back. Heights and ramp give the patch its
 * colours, and a copy taken before the first marker serves both checks, so it must be taken after
 * colouring and before placing.
 */
#include "ui/markers.h"

#include <vector>

#include "colour/scales.h"
#include "tests/ui/ui_fixture.h"

namespace {

class MarkerTest : public UiTest {};

TEST_F(MarkerTest, MarkersPaintPlusesAndTheThirdClickClears) {
    for (int c = 0; c < 8; c++)
        for (int r = 0; r < 8; r++)
            cells[cellIndex(c, r)].height = static_cast<int16_t>(100 * c + 10 * r);
    viewer.launchLow = 0;
    viewer.launchMid = 500;
    viewer.launchHigh = 800;
    buildColourRamp(RAMP_STEPS);
    colourByHeight();
    // Alpha is set after the colouring and before the copy, so the first check can tell whether
    // painting a plus changes more than red, green and blue.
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
    // A plus is the marker's cell and its four side neighbours: (2, 3) also blackens (1, 3), (3,
    // 3), (2, 2) and (2, 4).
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
