/*
 * Checks how contour lines are blackened into the colour store and how a raw texture is loaded
 * beneath them. Tests set the grid size, interval and heights in global state, run the marking,
 * the height colouring or the texture loader, and read the global colours back. Each starts from a
 * reset state, heights of zero and one paint colour everywhere, so a changed point stands out. Two
 * plain reference routines recompute the expected result, and those comparisons cover the full
 * MAX_GRID square, which also catches writes outside the grid in use.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "base/viewer_state.h"
#include "colour/contours.h"
#include "colour/scales.h"
#include "data/grid.h"
#include "data/loader.h"

namespace {

// No channel is zero, so blackening shows in each of them, and the unusual alpha reveals a write
// to the fourth byte.
const Colour PAINT = {200, 150, 100, 77};

// Alpha is left out because contours change only the three colour channels; tests check it
// separately.
bool isBlack(const Colour& c) {
    return c.r == 0 && c.g == 0 && c.b == 0;
}

// Includes alpha, for points that must not have been touched at all.
bool same(const Colour& a, const Colour& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The texture tests derive from this fixture and rely on the same starting state.
class ContoursTest : public ::testing::Test {
   protected:
    void SetUp() override {
        resetProgramState();
        memset(cells, 0, sizeof cells);
        for (Colour& c : colours)
            c = PAINT;
    }

    // Rough terrain with negative stored heights, deterministic.
    static void fillRough(int cols, int rows, uint32_t seed) {
        viewer.gridCols = cols;
        viewer.gridRows = rows;
        uint32_t noise = seed;
        // The whole store is filled, not just cols by rows, so a pass that looked past the grid's
        // edge would meet differing heights and draw lines that the reference does not.
        for (int c = 0; c < MAX_GRID; c++) {
            for (int r = 0; r < MAX_GRID; r++) {
                noise = noise * 1664525u + 1013904223u;
                const int smooth = (c * 37 + r * 23) % 9000 - 2000;
                // noise >> 22 lies in 0 to 1023, so the sum runs from -2512 to 7510 and fits
                // int16_t. The addition is unsigned and wraps for negative values; the cast's low
                // 16 bits bring the negative height back.
                cells[cellIndex(c, r)].height = static_cast<int16_t>(smooth + (noise >> 22) - 512);
            }
        }
    }
};

// The contour rule as written: every pair of neighbours, the higher band's point blackened.
void referenceContours(Colour* out) {
    const int interval = viewer.contourInterval;
    // Integer division truncates towards zero, so band 0 reaches from -(interval - 1) to interval
    // - 1: at 400, both -399 and 399 are in it. The interval must not be zero here.
    auto band = [interval](int c, int r) { return cells[cellIndex(c, r)].height / interval; };
    auto blacken = [out](int c, int r) {
        Colour& k = out[cellIndex(c, r)];
        k.r = k.g = k.b = 0;
    };
    for (int j = 0; j < viewer.gridRows; j++) {
        for (int i = 0; i < viewer.gridCols; i++) {
            // Looking back to the left and the previous row visits each pair once; the guards keep
            // column 0 and row 0 from reaching outside the grid.
            if (i > 0) {
                if (band(i, j) < band(i - 1, j)) blacken(i - 1, j);
                if (band(i, j) > band(i - 1, j)) blacken(i, j);
            }
            if (j > 0) {
                if (band(i, j) < band(i, j - 1)) blacken(i, j - 1);
                if (band(i, j) > band(i, j - 1)) blacken(i, j);
            }
        }
    }
}

TEST_F(ContoursTest, NeighbourPairs) {
    struct Case {
        int16_t first, second;
        int interval;
        bool firstBlack, secondBlack;
    };
    // Worked bands: 399 and 400 at 400 give 0 and 1, so the second is blackened; -400 and -399
    // give -1 and 0. 799 and 1200 give 1 and 3, and a jump of two bands still marks one point.
    // 32767 and -32768 at 50 give 655 and -655, although their difference would overflow 16 bits.
    const Case cases[] = {
        {399, 400, 400, false, true},     {400, 399, 400, true, false},
        {-399, 399, 400, false, false},   {-400, -399, 400, false, true},
        {0, -1, 1, true, false},          {799, 1200, 400, false, true},
        {32767, -32768, 50, true, false}, {1600, 1600, 50, false, false},
    };
    for (const Case& c : cases) {
        viewer.contourInterval = c.interval;
        // Along a row and along a column.
        for (int along = 0; along < 2; along++) {
            // Marking only blackens and restores nothing, so the paint must be renewed before each
            // run.
            for (Colour& k : colours)
                k = PAINT;
            // A grid one point wide in the other direction isolates a single pair, and also tries
            // the marking with no neighbour that way.
            viewer.gridCols = along == 0 ? 2 : 1;
            viewer.gridRows = along == 0 ? 1 : 2;
            const int second = along == 0 ? cellIndex(1, 0) : cellIndex(0, 1);
            cells[cellIndex(0, 0)].height = c.first;
            cells[second].height = c.second;
            markContours();
            const std::string what = std::to_string(c.first) + "/" + std::to_string(c.second) +
                                     " at " + std::to_string(c.interval) +
                                     (along == 0 ? " in a row" : " in a column");
            EXPECT_EQ(isBlack(colours[cellIndex(0, 0)]), c.firstBlack) << what;
            EXPECT_EQ(isBlack(colours[second]), c.secondBlack) << what;
            EXPECT_EQ(colours[cellIndex(0, 0)].a, PAINT.a) << what;
            EXPECT_EQ(colours[second].a, PAINT.a) << what;
        }
    }
}

TEST_F(ContoursTest, PeaksAndPitsAmongFourNeighbours) {
    // A centre of 400 is band 1 above neighbours in band 0, so it alone turns black. At -400 it is
    // band -1 and all four neighbours are the higher points. 399 shares band 0 with them.
    const struct {
        int16_t centre;
        bool centreBlack, neighboursBlack;
    } cases[] = {{400, true, false}, {-400, false, true}, {399, false, false}};
    viewer.gridCols = 3;
    viewer.gridRows = 3;
    viewer.contourInterval = 400;
    for (const auto& c : cases) {
        for (Colour& k : colours)
            k = PAINT;
        cells[cellIndex(1, 1)].height = c.centre;
        markContours();
        EXPECT_EQ(isBlack(colours[cellIndex(1, 1)]), c.centreBlack) << c.centre;
        for (const int p : {cellIndex(0, 1), cellIndex(2, 1), cellIndex(1, 0), cellIndex(1, 2)})
            EXPECT_EQ(isBlack(colours[p]), c.neighboursBlack) << c.centre;
        // Corners are not neighbours.
        for (const int p : {cellIndex(0, 0), cellIndex(2, 0), cellIndex(0, 2), cellIndex(2, 2)})
            EXPECT_TRUE(same(colours[p], PAINT)) << c.centre;
    }
}

// The edge of the data is no contour: a point without data neither blackens nor is blackened,
// whatever height it was given. Without a declaration the flags mean nothing.
TEST_F(ContoursTest, NoDataEdgesDrawNoLine) {
    struct Case {
        int16_t heights[3];
        bool declared;
        bool black[3];
    };
    // The middle point carries the NoData flag in each case. At 400 the heights 800, 0, 800 are
    // bands 2, 0, 2: both ends would be blackened, unless the declaration removes the middle from
    // the comparison.
    const Case cases[] = {
        {{800, 0, 800}, true, {false, false, false}},
        {{800, 0, 800}, false, {true, false, true}},
        {{0, 800, 0}, true, {false, false, false}},
        {{0, 800, 0}, false, {false, true, false}},
        // Real neighbours across a NoData point still draw their own line elsewhere.
        {{0, 0, 800}, true, {false, false, false}},
    };
    viewer.contourInterval = 400;
    memset(noDataCells, 0, sizeof noDataCells);
    for (const Case& c : cases) {
        for (int along = 0; along < 2; along++) {
            for (Colour& k : colours)
                k = PAINT;
            viewer.gridCols = along == 0 ? 3 : 1;
            viewer.gridRows = along == 0 ? 1 : 3;
            viewer.noDataSet = c.declared;
            int points[3];
            for (int i = 0; i < 3; i++) {
                points[i] = along == 0 ? cellIndex(i, 0) : cellIndex(0, i);
                cells[points[i]].height = c.heights[i];
                // The flag is set whether or not NoData is declared, so the two variants differ in
                // noDataSet alone.
                noDataCells[points[i]] = i == 1;
            }
            markContours();
            for (int i = 0; i < 3; i++) {
                EXPECT_EQ(isBlack(colours[points[i]]), c.black[i])
                    << c.heights[0] << "/" << c.heights[1] << "/" << c.heights[2] << " declared "
                    << c.declared << (along == 0 ? " in a row" : " in a column") << " point " << i;
            }
        }
    }
    // Two real neighbours in different bands still draw their line beside NoData.
    viewer.noDataSet = true;
    viewer.gridCols = 3;
    viewer.gridRows = 2;
    for (Colour& k : colours)
        k = PAINT;
    // Indexed by column, then row; column 0 is NoData. Points (1,1) and (2,0) are 800 beside the
    // real 0 at (1,0), so both turn black through real pairs. (1,0) is the lower point of its
    // pairs and keeps its colour.
    const int16_t heights[3][2] = {{0, 0}, {0, 800}, {800, 800}};
    for (int col = 0; col < 3; col++) {
        for (int row = 0; row < 2; row++) {
            cells[cellIndex(col, row)].height = heights[col][row];
            noDataCells[cellIndex(col, row)] = col == 0;
        }
    }
    markContours();
    EXPECT_TRUE(isBlack(colours[cellIndex(1, 1)]));
    EXPECT_TRUE(isBlack(colours[cellIndex(2, 0)]));
    EXPECT_FALSE(isBlack(colours[cellIndex(1, 0)]));
    EXPECT_FALSE(isBlack(colours[cellIndex(0, 1)]));
}

TEST_F(ContoursTest, AnIntervalBelowOneDrawsNothing) {
    fillRough(40, 30, 5u);
    // Zero would divide by zero if it reached the band calculation, and a negative interval would
    // reverse the order of the bands.
    for (const int interval : {0, -50}) {
        viewer.contourInterval = interval;
        markContours();
        for (const Colour& c : colours)
            ASSERT_TRUE(same(c, PAINT)) << interval;
    }
}

TEST_F(ContoursTest, MatchesThePairRuleOnRoughTerrain) {
    // Static because MAX_GRID squared colours are too many to put on the stack comfortably.
    static Colour expected[MAX_GRID * MAX_GRID];
    // Besides full grids, the sizes cover strips two, three and seventeen points wide, where edge
    // handling makes up much of the work, and intervals down to 1, where nearly every height is
    // its own band.
    const struct {
        int cols, rows, interval;
    } cases[] = {{MAX_GRID, MAX_GRID, 400},
                 {MAX_GRID, MAX_GRID, 50},
                 {403, 344, 1600},
                 {2, 700, 7},
                 {1000, 3, 1},
                 {MAX_GRID, 17, 100}};
    for (const auto& c : cases) {
        fillRough(c.cols, c.rows, static_cast<uint32_t>(c.cols * 7 + c.interval));
        // Colours differ from point to point, so one written to the wrong place shows. The
        // constant blue of 9 means no point starts out black.
        for (int p = 0; p < MAX_GRID * MAX_GRID; p++)
            colours[p] = {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), 9, 77};
        // Both passes must begin with identical colours, so the copy is taken before either of
        // them runs.
        memcpy(expected, colours, sizeof expected);
        viewer.contourInterval = c.interval;
        referenceContours(expected);
        markContours();
        for (int p = 0; p < MAX_GRID * MAX_GRID; p++)
            ASSERT_TRUE(same(colours[p], expected[p]))
                << c.cols << "x" << c.rows << " at " << c.interval << ": point " << p / MAX_GRID
                << "," << p % MAX_GRID;
        // A second pass finds nothing more to blacken.
        markContours();
        EXPECT_EQ(memcmp(colours, expected, sizeof expected), 0) << c.cols << "x" << c.rows;
    }
}

TEST_F(ContoursTest, HeightColouringDrawsThemOnlyWhenOn) {
    // The ramp build takes its thresholds from these launch values, so they have to be set first.
    viewer.launchLow = -8800;
    viewer.launchMid = 0;
    viewer.launchHigh = 3000;
    buildColourRamp(RAMP_STEPS);
    // -32000 stands for no sea, so the points at height 0 are coloured from the ramp.
    viewer.seaLevel = -32000;
    viewer.gridCols = 2;
    viewer.gridRows = 2;
    // The interval stays as resetProgramState left it; the test depends on 500 lying in a higher
    // band than 0 there.
    cells[cellIndex(1, 1)].height = 500;
    // On comes before off, so the second round also shows that recolouring paints over the old
    // line.
    for (const bool on : {true, false}) {
        viewer.contoursOn = on;
        colourByHeight();
        EXPECT_EQ(isBlack(colours[cellIndex(1, 1)]), on);
        EXPECT_FALSE(isBlack(colours[cellIndex(0, 0)]));
        EXPECT_EQ(colours[cellIndex(1, 1)].a, PAINT.a);
    }
}

class TextureTest : public ContoursTest {
   protected:
    void SetUp() override {
        // The base set-up resets the program state, so it must run before the scale is chosen
        // below.
        ContoursTest::SetUp();
        // The test's name is part of the file name, which keeps texture tests run side by side
        // from overwriting each other's file.
        path = testing::TempDir() + "colour_texture_" +
               testing::UnitTest::GetInstance()->current_test_info()->name() + ".raw";
        // Differs from the 9 that a successful load stores, so tests can tell whether the load
        // changed it.
        viewer.colourScale = 3;
    }
    void TearDown() override { remove(path.c_str()); }

    // Bytes of any length, not a map: the loader must cope with files cut short or too long.
    void writeTexture(const std::vector<uint8_t>& bytes) const {
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }

    static std::vector<uint8_t> patternBytes(size_t count) {
        std::vector<uint8_t> bytes(count);
        // The i / 251 term shifts the sequence, which would otherwise repeat every 256 bytes, so
        // data taken from a wrong offset is unlikely to match. Byte 24, for example, is 168 + 0 +
        // 1 = 169.
        for (size_t i = 0; i < count; i++)
            bytes[i] = static_cast<uint8_t>(i * 7 + i / 251 + 1);
        return bytes;
    }

    // The texture read as the plain reading does it: one "%c" conversion per byte.
    void readByteByByte(Colour* out) const {
        FILE* file = fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        // Rows form the outer loop because the file stores one whole row after another.
        for (int j = 0; j < viewer.gridRows; j++) {
            for (int i = 0; i < viewer.gridCols; i++) {
                Colour& c = out[cellIndex(i, j)];
                char byte;
                // "%c" skips no white space, so bytes such as 10 and 32 count as data. At the end
                // of the file the conversion fails and the component keeps its earlier value.
                if (fscanf(file, "%c", &byte) == 1) c.r = static_cast<uint8_t>(byte);
                if (fscanf(file, "%c", &byte) == 1) c.g = static_cast<uint8_t>(byte);
                if (fscanf(file, "%c", &byte) == 1) c.b = static_cast<uint8_t>(byte);
            }
        }
        fclose(file);
    }

    std::string path;
};

TEST_F(TextureTest, RowMajorFileFillsTheColumnMajorStore) {
    viewer.gridCols = 3;
    viewer.gridRows = 2;
    // Six points and a spare byte that belongs to no point.
    writeTexture({10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42, 50, 51, 52, 60, 61, 62, 99});
    loadTextureMap(path.c_str());
    EXPECT_EQ(viewer.colourScale, 9);
    // The red bytes in file order. Point 3, with bytes 40, 41 and 42, belongs at column 0, row 1,
    // as p % 3 and p / 3 give.
    const int first[6] = {10, 20, 30, 40, 50, 60};
    for (int p = 0; p < 6; p++) {
        const Colour& c = colours[cellIndex(p % 3, p / 3)];
        EXPECT_EQ(c.r, first[p]) << p;
        EXPECT_EQ(c.g, first[p] + 1) << p;
        EXPECT_EQ(c.b, first[p] + 2) << p;
        EXPECT_EQ(c.a, PAINT.a) << p;
    }
    // The points just past the last column and the last row: neither the spare byte nor a wrong
    // stride may reach them.
    EXPECT_TRUE(same(colours[cellIndex(3, 0)], PAINT));
    EXPECT_TRUE(same(colours[cellIndex(0, 2)], PAINT));
}

// Every length from an empty file to one byte past a full one, against per-byte reading.
TEST_F(TextureTest, ShortFilesMatchByteByByteReading) {
    viewer.gridCols = 5;
    viewer.gridRows = 4;
    static Colour expected[MAX_GRID * MAX_GRID];
    for (size_t length = 0; length <= 5 * 4 * 3 + 1; length++) {
        // Without fresh paint, components missing from a short file would still hold the previous
        // length's bytes and hide a difference.
        for (Colour& c : colours)
            c = PAINT;
        writeTexture(patternBytes(length));
        memcpy(expected, colours, sizeof expected);
        readByteByByte(expected);
        loadTextureMap(path.c_str());
        EXPECT_EQ(memcmp(colours, expected, sizeof expected), 0) << length << " bytes";
        EXPECT_EQ(viewer.colourScale, 9);
    }
}

TEST_F(TextureTest, WholeGlobeAndACutOneMatchByteByByteReading) {
    viewer.gridCols = MAX_GRID;
    viewer.gridRows = MAX_GRID;
    static Colour expected[MAX_GRID * MAX_GRID];
    // Full, and cut off two bytes into a point in the middle of a row.
    for (const size_t length : {size_t{5913648}, size_t{700 * MAX_GRID * 3 + 301 * 3 + 2}}) {
        for (Colour& c : colours)
            c = PAINT;
        writeTexture(patternBytes(length));
        memcpy(expected, colours, sizeof expected);
        readByteByByte(expected);
        loadTextureMap(path.c_str());
        EXPECT_EQ(memcmp(colours, expected, sizeof expected), 0) << length << " bytes";
    }
    // The cut file holds 700 full rows, 301 points and two bytes, so the point at column 301, row
    // 700 has red and green from the file but keeps its painted blue.
    const Colour& cut = colours[cellIndex(301, 700)];
    EXPECT_NE(cut.g, PAINT.g);
    EXPECT_EQ(cut.b, PAINT.b);
}

TEST_F(TextureTest, MissingFileChangesNothingAndSaysSo) {
    viewer.gridCols = 4;
    viewer.gridRows = 4;
    // Removes what an interrupted earlier run may have left, since the test needs the file to be
    // absent.
    remove(path.c_str());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    loadTextureMap(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nCannot find texture map");
    EXPECT_EQ(viewer.colourScale, 3);
    for (const Colour& c : colours)
        ASSERT_TRUE(same(c, PAINT));
}

TEST_F(TextureTest, ContoursAreDrawnOverTheTexture) {
    viewer.gridCols = 3;
    viewer.gridRows = 3;
    viewer.contoursOn = true;
    viewer.contourInterval = 400;
    cells[cellIndex(1, 1)].height = 400;
    writeTexture(patternBytes(27));
    loadTextureMap(path.c_str());
    EXPECT_TRUE(isBlack(colours[cellIndex(1, 1)]));
    // Point (2,2) is the ninth in the file, so its red is byte 8 * 3 = 24.
    EXPECT_EQ(colours[cellIndex(2, 2)].r, patternBytes(27)[24]);
    // A finer interval reloads the file and draws its finer lines on top.
    viewer.contourInterval = 200;
    // At 200 the centre's 400 is band 2 and this corner's 200 is band 1, both above neighbours in
    // band 0, so two points must now be black.
    cells[cellIndex(2, 2)].height = 200;
    loadTextureMap(path.c_str());
    EXPECT_TRUE(isBlack(colours[cellIndex(1, 1)]));
    EXPECT_TRUE(isBlack(colours[cellIndex(2, 2)]));
    EXPECT_EQ(colours[cellIndex(0, 0)].r, patternBytes(27)[0]);
    EXPECT_EQ(colours[cellIndex(0, 0)].a, PAINT.a);
}

}  // namespace
